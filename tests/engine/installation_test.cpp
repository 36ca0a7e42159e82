// The installation's folders and files: whose they are, who may write them, and the run-long lock
// of the book.
#include "installation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "booklock.h"
#include "clslog.h"
#include "database.h"
#include "testdb.h"

namespace quillon {
namespace {

using test::TempFolder;

mode_t modeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 07777;
  return st.st_mode & 0777;
}

// Sets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Installation, OnlyAnInstallationNobodyElseCanWriteIsUsed) {
  struct Case {
    const char* what;  // which path gets the mode
    mode_t mode;
    bool refused;
  };
  const Case cases[] = {
      {"home", 0700, false},    {"home", 0755, false},     {"home", 0775, true},
      {"home", 0777, true},     {"masters", 0750, false},  {"masters", 0770, true},
      {"masters", 0757, true},  {"database", 0600, false}, {"database", 0644, false},
      {"database", 0660, true}, {"database", 0666, true},
  };
  for (const Case& c : cases) {
    TempFolder f;
    const Installation inst = Installation::inFolder(f.path());
    { Database db(inst.databasePath, inst.home); }
    const std::string path = std::string(c.what) == "home"      ? inst.home
                             : std::string(c.what) == "masters" ? inst.home + "/Masters"
                                                                : inst.databasePath;
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const auto why = UnsafeInstallationReason(inst);
    EXPECT_EQ(why.has_value(), c.refused) << c.what << " " << std::oct << c.mode;
    // The message names what is wrong.
    if (why) {
      EXPECT_NE(why->find(path), std::string::npos) << *why;
    }
  }
  // A new installation (nothing made yet) is fine: the program makes it owner-only.
  TempFolder f;
  EXPECT_FALSE(UnsafeInstallationReason(Installation::inFolder(f.file("new"))));
}

TEST(Installation, AFolderOrDatabaseOfAnotherUserIsRefused) {
  for (const char* what : {"home", "masters", "database"}) {
    TempFolder f;
    const Installation inst = Installation::inFolder(f.path());
    { Database db(inst.databasePath, inst.home); }
    const std::string path = std::string(what) == "home"      ? inst.home
                             : std::string(what) == "masters" ? inst.home + "/Masters"
                                                              : inst.databasePath;
    // Only the superuser can give a file away; elsewhere the case cannot be set up.
    if (::chown(path.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
      GTEST_SKIP() << "files cannot be given to another user here";
    }
    const auto why = UnsafeInstallationReason(inst);
    ASSERT_TRUE(why.has_value()) << what;
    EXPECT_NE(why->find(path), std::string::npos);
    EXPECT_NE(why->find("another user"), std::string::npos);
  }
}

TEST(Installation, TheChannelFolderIsPrivateAndFitsASocketPath) {
  TempFolder f;
  const std::string runtime = f.file("runtime");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const std::string home = f.file("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  const Installation inst = Installation::inFolder(home);
  {
    EnvVar xdg("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(PrivateChannelFolder(inst), runtime);
  }
  // A runtime folder others may enter or write is not used: the installation's own "Run" is.
  ASSERT_EQ(::chmod(runtime.c_str(), 0777), 0);
  {
    EnvVar xdg("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(PrivateChannelFolder(inst), home + "/Run");
    EXPECT_EQ(modeOf(home + "/Run"), 0700u);
  }
  {
    EnvVar xdg("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(PrivateChannelFolder(inst), home + "/Run");
  }
  // A "Run" planted open to all is not taken.
  ASSERT_EQ(::chmod((home + "/Run").c_str(), 0777), 0);
  {
    EnvVar xdg("XDG_RUNTIME_DIR", "");
    const auto folder = PrivateChannelFolder(inst);
    ASSERT_TRUE(folder.has_value());
    EXPECT_NE(*folder, home + "/Run");
    EXPECT_TRUE(IsPrivateFolder(*folder));
  }
  // An installation too deep for a socket path: "quillon2007-" and 16 digits must fit 107 bytes.
  const std::string deep = f.file(std::string(100, 'd'));
  ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  {
    EnvVar xdg("XDG_RUNTIME_DIR", "");
    const auto folder = PrivateChannelFolder(Installation::inFolder(deep));
    ASSERT_TRUE(folder.has_value());
    EXPECT_LE(folder->size() + 1 + 12 + 16, 107u);
    EXPECT_TRUE(IsPrivateFolder(*folder));
  }
}

TEST(BookLock, OneProcessHoldsABookForTheWholeRun) {
  TempFolder f;
  const std::string db = f.file("QUILLON2007.db");
  const mode_t old = ::umask(022);
  auto first = std::make_unique<BookLock>(db);
  const bool locked = first->tryLock();
  ::umask(old);
  ASSERT_TRUE(locked);
  EXPECT_EQ(modeOf(db + ".lock"), 0600u);
  // Another open of the lock file, in this process or another, finds the book held.
  BookLock second(db);
  EXPECT_FALSE(second.tryLock());
  EXPECT_TRUE(second.error().empty()) << second.error();
  const pid_t child = ::fork();
  if (child == 0) {
    BookLock other(db);
    ::_exit(other.tryLock() ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The database file itself stays free for SQLite and the program's other connections.
  { Database again(db, f.path()); }
  first.reset();
  EXPECT_TRUE(second.tryLock());
}

TEST(BookLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  TempFolder f;
  const std::string db = f.file("QUILLON2007.db");
  ASSERT_EQ(::symlink(f.file("elsewhere").c_str(), (db + ".lock").c_str()), 0);
  BookLock lock(db);
  EXPECT_FALSE(lock.tryLock());
  EXPECT_FALSE(lock.error().empty());
  EXPECT_FALSE(std::filesystem::exists(f.file("elsewhere")));
}

TEST(Database, CompanionFilesAreTheOwnersAloneWhateverTheMainFilesMode) {
  TempFolder f;
  const std::string path = f.file("Masters/QUILLON2007.db");
  { Database db(path, f.path()); }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  Database db(path, f.path());
  db.exec("UPDATE SETTINGS SET NSEDFORMAT = 'ddmm'");
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  ASSERT_TRUE(std::filesystem::exists(path + "-shm"));
  EXPECT_EQ(modeOf(path + "-wal"), 0600u);
  EXPECT_EQ(modeOf(path + "-shm"), 0600u);
  // So does a second connection's opening of them.
  Database other(path, f.path());
  EXPECT_EQ(modeOf(path + "-wal"), 0600u);
  EXPECT_EQ(modeOf(path + "-shm"), 0600u);
}

TEST(Log, ALinkOrFifoInPlaceOfTheLogIsNeverWritten) {
  TempFolder f;
  const std::string target = f.file("chosen.txt");
  { std::ofstream(target) << "theirs\n"; }
  ASSERT_EQ(::symlink(target.c_str(), f.file("LogQUILLON2007.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(f.file("fifo.txt").c_str(), 0600), 0);
  clsLog log(f.path());
  log.FileName(f.file("LogQUILLON2007.txt"));
  log.Log("first");
  log.FileName(f.file("fifo.txt"));
  log.Log("second");  // would block in open, or write into whoever reads
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "theirs\n");
  std::ifstream fallback(f.file("Log.txt"));
  std::string lines((std::istreambuf_iterator<char>(fallback)), {});
  EXPECT_EQ(lines, "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace quillon
