#pragma once

#include <string>
#include <string_view>

#include "database.h"

namespace quillon {

// The program's users, table UserPassword. A row's Password holds an Argon2id hash string
// (libsodium's crypto_pwhash_str, interactive limits), never the password itself, and a typed
// password is verified against it. User names compare without regard to letter case; passwords
// compare exactly. User names and passwords are taken with blanks at both ends removed.
class UserPasswords {
 public:
  // Works on the given connection (the login's own).
  explicit UserPasswords(Database& db) : db_(db) {}

  // True when the table holds no row at all (a new installation).
  bool empty() const;
  // The credential lookup: the rows of the user name and the password checked against their
  // hashes; good when one of them verifies.
  bool CredentialsGood(std::string_view user, std::string_view password) const;
  // True when a row carries the name `user` and is not a row of `except`.
  bool NameTaken(std::string_view user, std::string_view except = {}) const;
  // Stores the first user of a table without rows; false (nothing stored) when it has rows.
  bool CreateFirstUser(std::string_view user, std::string_view password);
  // The new name into every row of `user`.
  void ChangeUserName(std::string_view user, std::string_view newUser);
  // A new hash of `newPassword` into every row of `user`.
  void ChangePassword(std::string_view user, std::string_view newPassword);

  // The text without blanks at either end, as user names and passwords are taken.
  static std::string trimmed(std::string_view text);
  static std::string Hash(std::string_view password);
  static bool Verify(const std::string& hash, std::string_view password);

 private:
  Database& db_;
};

}  // namespace quillon
