/*
 * Looks up, creates and changes the rows of UserPassword, with libsodium doing the hashing. Names
 * and passwords go through trimmed before they are stored or compared, while Hash and Verify work
 * on exactly the bytes they are given, so their callers must trim first. A credential check
 * gathers the stored hashes of one name and runs Verify on them until one matches.
 */
#include "userpasswords.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sodium.h>

#include <array>
#include <vector>

#include "quillonerror.h"

namespace quillon {
namespace {

constexpr int32_t kOutOfMemory = 7;

void initSodium() {
  // sodium_init may be called repeatedly: it returns 1 once the library is ready, so only a
  // negative result is a failure.
  if (sodium_init() < 0) {
    throw QuillonError(errnum::InvalidCall, "QUILLON2007", "Password hashing is not available");
  }
}

}  // namespace

std::string UserPasswords::trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Only the space character is cut; tabs stay. For "  ab " first is 2 and the last non-blank is
  // 3, which gives a length of 2.
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string UserPasswords::Hash(std::string_view password) {
  initSodium();
  // The text written here carries its own random salt and limits, so hashing one password twice
  // gives different strings and a hash can be checked only through Verify.
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str(out.data(), password.data(), password.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw QuillonError(kOutOfMemory, "QUILLON2007", "Out of memory");
  }
  return std::string(out.data());
}

bool UserPasswords::Verify(const std::string& hash, std::string_view password) {
  initSodium();
  // A hash as long as the buffer would leave no room for the closing zero that the zeroed array
  // supplies.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  std::array<char, crypto_pwhash_STRBYTES> str{};
  hash.copy(str.data(), hash.size());
  return crypto_pwhash_str_verify(str.data(), password.data(), password.size()) == 0;
}

bool UserPasswords::empty() const {
  SQLite::Statement q(db_.sql(), "SELECT COUNT(*) FROM [UserPassword]");
  q.executeStep();
  return q.getColumn(0).getInt64() == 0;
}

bool UserPasswords::CredentialsGood(std::string_view user, std::string_view password) const {
  std::vector<std::string> hashes;
  {
    // The inner block finishes the query before the deliberately slow verification starts.
    SQLite::Statement q(db_.sql(),
                        "SELECT [Password] FROM [UserPassword] WHERE [User] = ? COLLATE NOCASE");
    q.bind(1, trimmed(user));
    while (q.executeStep()) {
      if (!q.getColumn(0).isNull()) hashes.push_back(q.getColumn(0).getString());
    }
  }
  const std::string typed = trimmed(password);
  for (const auto& h : hashes) {
    if (Verify(h, typed)) return true;
  }
  return false;
}

bool UserPasswords::NameTaken(std::string_view user, std::string_view except) const {
  // Leaving out the rows of `except` lets a user change only the case of a name: "ann" to "Ann" is
  // not taken by itself.
  SQLite::Statement q(db_.sql(),
                      "SELECT COUNT(*) FROM [UserPassword] WHERE [User] = ?1 COLLATE NOCASE "
                      "AND NOT ([User] = ?2 COLLATE NOCASE)");
  q.bind(1, trimmed(user));
  q.bind(2, trimmed(except));
  q.executeStep();
  return q.getColumn(0).getInt64() > 0;
}

bool UserPasswords::CreateFirstUser(std::string_view user, std::string_view password) {
  // Hashed before the savepoint opens, so that the slow work is not done inside it.
  const std::string hash = Hash(trimmed(password));
  Savepoint sp(db_);
  if (!empty()) return false;
  SQLite::Statement ins(db_.sql(), "INSERT INTO [UserPassword] ([User], [Password]) VALUES (?, ?)");
  ins.bind(1, trimmed(user));
  ins.bind(2, hash);
  ins.exec();
  sp.release();
  return true;
}

void UserPasswords::ChangeUserName(std::string_view user, std::string_view newUser) {
  SQLite::Statement u(db_.sql(),
                      "UPDATE [UserPassword] SET [User] = ? WHERE [User] = ? COLLATE NOCASE");
  u.bind(1, trimmed(newUser));
  u.bind(2, trimmed(user));
  // A name that matches no row changes nothing and raises no error.
  u.exec();
}

void UserPasswords::ChangePassword(std::string_view user, std::string_view newPassword) {
  const std::string hash = Hash(trimmed(newPassword));
  SQLite::Statement u(db_.sql(),
                      "UPDATE [UserPassword] SET [Password] = ? WHERE [User] = ? COLLATE NOCASE");
  u.bind(1, hash);
  u.bind(2, trimmed(user));
  u.exec();
}

}  // namespace quillon
