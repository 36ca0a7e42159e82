/*
 * Checks how user names and passwords are stored and matched, against a real database file. Each
 * test makes its own installation and puts a UserPasswords on its database, then sets what the
 * class answers beside what the table or the raw file bytes hold. Some rows go in by plain SQL,
 * past the class, to bring in a second user and passwords that are no hash.
 */
#include "userpasswords.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testdb.h"

namespace quillon {
namespace {

// Every byte the database keeps on disk: the file and any journal beside it.
std::string storedBytes(const Database& db) {
  std::string all;
  for (const char* suffix : {"", "-journal", "-wal"}) all += test::readFile(db.path() + suffix);
  return all;
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Reads the column past the class. An unknown user gives an empty text, so a prefix check on the
// result fails instead of throwing.
std::string storedHash(Database& db, const std::string& user) {
  SQLite::Statement q(db.sql(), "SELECT [Password] FROM [UserPassword] WHERE [User] = ?");
  q.bind(1, user);
  return q.executeStep() ? q.getColumn(0).getString() : std::string();
}

TEST(UserPasswords, TheFirstUserIsStoredAsAHashOnly) {
  test::TestInstallation inst;
  UserPasswords users(inst.db);
  ASSERT_TRUE(users.empty());
  ASSERT_TRUE(users.CreateFirstUser(" trader ", " Kx9#secret "));
  EXPECT_FALSE(users.empty());
  // rfind from position 0 can match only at the start. Finding the row as "trader" also shows that
  // the blanks around the name were dropped before storing.
  EXPECT_EQ(storedHash(inst.db, "trader").rfind("$argon2id$", 0), 0u);
  EXPECT_FALSE(contains(storedBytes(inst.db), "Kx9#secret"));
  // A table with a row takes no further "first" user.
  EXPECT_FALSE(users.CreateFirstUser("other", "pw"));
  EXPECT_FALSE(users.NameTaken("other"));

  struct Case {
    const char* user;
    const char* password;
    bool good;
  };
  // Names match whatever their case and outer blanks; passwords lose their outer blanks but keep
  // their case.
  for (const Case& c : {Case{"trader", "Kx9#secret", true}, Case{"  TRADER", "Kx9#secret  ", true},
                        Case{"Trader", "kx9#SECRET", false}, Case{"trader", "Kx9#secre", false},
                        Case{"trader", "", false}, Case{"", "Kx9#secret", false},
                        Case{"trade", "Kx9#secret", false}}) {
    EXPECT_EQ(users.CredentialsGood(c.user, c.password), c.good)
        << "'" << c.user << "' / '" << c.password << "'";
  }
}

TEST(UserPasswords, ChangesRehashAndKeepNamesApart) {
  test::TestInstallation inst;
  UserPasswords users(inst.db);
  ASSERT_TRUE(users.CreateFirstUser("trader", "first#pw1"));
  const std::string firstHash = storedHash(inst.db, "trader");

  users.ChangePassword(" Trader ", "second#pw2");
  EXPECT_NE(storedHash(inst.db, "trader"), firstHash);
  EXPECT_FALSE(users.CredentialsGood("trader", "first#pw1"));
  EXPECT_TRUE(users.CredentialsGood("trader", "second#pw2"));
  const std::string bytes = storedBytes(inst.db);
  EXPECT_FALSE(contains(bytes, "first#pw1"));
  EXPECT_FALSE(contains(bytes, "second#pw2"));

  // A second user (rows are only ever added here by hand or by an older tool).
  SQLite::Statement ins(inst.db.sql(), "INSERT INTO [UserPassword] VALUES ('Dealer', ?)");
  ins.bind(1, UserPasswords::Hash("dealer#pw"));
  ins.exec();
  EXPECT_TRUE(users.NameTaken("dealer", "trader"));
  EXPECT_TRUE(users.NameTaken(" DEALER ", "trader"));
  EXPECT_FALSE(users.NameTaken("TRADER", "trader"));  // its own rows do not count
  EXPECT_FALSE(users.NameTaken("newname", "trader"));

  // A rename must carry the hash along: the unchanged password has to work under the new name, and
  // the other user's row must stay as it was.
  users.ChangeUserName("TRADER", " boss ");
  EXPECT_FALSE(users.CredentialsGood("trader", "second#pw2"));
  EXPECT_TRUE(users.CredentialsGood("boss", "second#pw2"));
  EXPECT_TRUE(users.CredentialsGood("dealer", "dealer#pw"));
}

TEST(UserPasswords, AStoredTextThatIsNoHashNeverMatches) {
  test::TestInstallation inst;
  inst.db.exec("INSERT INTO [UserPassword] VALUES ('old', 'plain')");
  inst.db.exec("INSERT INTO [UserPassword] VALUES ('nulled', NULL)");
  UserPasswords users(inst.db);
  EXPECT_FALSE(users.CredentialsGood("old", "plain"));
  // A NULL in the column must not count as equal to an empty password.
  EXPECT_FALSE(users.CredentialsGood("nulled", ""));
  EXPECT_FALSE(UserPasswords::Verify(std::string(200, '$'), "x"));
}

}  // namespace
}  // namespace quillon
