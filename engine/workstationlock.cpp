#include "workstationlock.h"

#include <filesystem>

#include "database.h"
#include "userpasswords.h"

namespace quillon {

bool UnlockCredentialsGood(const std::string& dbPath, const std::string& installFolder,
                           const std::string& user, const std::string& password) {
  std::error_code ec;
  // Opening a path without a file would create a new, empty database there.
  if (!std::filesystem::is_regular_file(dbPath, ec)) return false;
  try {
    Database own(dbPath, installFolder);
    return UserPasswords(own).CredentialsGood(UserPasswords::trimmed(user),
                                              UserPasswords::trimmed(password));
  } catch (...) {
    return false;
  }
}

}  // namespace quillon
