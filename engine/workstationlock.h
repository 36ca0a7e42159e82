#pragma once

#include <string>

namespace quillon {

// The lock's check of a typed password: on a connection of its own to the database at `dbPath`,
// opened for this attempt and closed again whatever the outcome, the logged-in user's row is
// looked up and the password verified against its hash (blanks around both taken off; passwords
// compare exactly). A database that cannot be opened or read counts as a wrong password.
bool UnlockCredentialsGood(const std::string& dbPath, const std::string& installFolder,
                           const std::string& user, const std::string& password);

}  // namespace quillon
