// Security: values reach SQL only as bound parameters, passwords never in the clear, the book's
// folders and files owner-only.
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "database.h"
#include "testdb.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

// Sets the process's umask for one scope.
struct Umask {
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST(OwnerOnly, TheFoldersAndFilesOfANewDatabaseAreTheOwnersAlone) {
  test::TempFolder t;
  ::chmod(t.path().c_str(), 0755);
  const std::string home = t.file("home");
  const std::string path = home + "/Masters/QUILLON2007.db";
  {
    // Even a user whose umask lets everyone in gets a private book.
    Umask open(0);
    Database db(path, home);
    db.exec("CREATE TABLE [probe] (x)");  // the write-ahead log comes into being
    db.exec("INSERT INTO [probe] VALUES (1)");
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(modeOf(file) & 077, 0u) << file << " " << std::oct << modeOf(file);
    }
  }
  for (const std::string& folder :
       {home, home + "/Masters", home + "/Trades", home + "/Trades/NSED", home + "/Trades/BSEE"}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder << " " << std::oct << modeOf(folder);
  }
  // A folder that was there already is left as its owner made it.
  EXPECT_EQ(modeOf(t.path()), 0755u);
}

}  // namespace
}  // namespace quillon
