// The installation's folders and files: whose they are, who may write them, and the run-long lock
// of the book.
#include "installation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "booklock.h"
#include "clslog.h"
#include "database.h"
#include "spanruncheck.h"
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

// Plays the owners of an installation: every file of this process's user is `kUser`'s, the one
// path under test has the owner the case gives.
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 4242;
enum class Owner { User, Root, Other };

FileOwners playedOwners(const std::string& target, Owner owner) {
  FileOwners o;
  o.user = kUser;
  o.ownerOf = [target, owner](const std::string& path, uid_t statOwner) -> uid_t {
    if (path == target) return owner == Owner::User ? kUser : owner == Owner::Root ? 0 : kOther;
    return statOwner == ::geteuid() ? kUser : statOwner;
  };
  return o;
}

// Puts a file, a folder or a link (to a file of the user's) of the given mode at `path`.
void plant(const std::string& path, const char* kind, mode_t mode) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string k = kind;
  if (k == "file") {
    std::ofstream(path) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  } else if (k == "folder") {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  } else {
    const std::string target = path + ".target";
    std::ofstream(target) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  }
}

TEST(Installation, WhatTheProgramRunsOrWritesThereIsTheUsersAloneOrForTheCalculatorRoots) {
  struct Case {
    const char* path;  // below the folder that holds the installation "home"
    const char* kind;  // "file", "folder", "link"
    mode_t mode;
    Owner owner;
    const char* said;  // nullptr: accepted; else a part of the refusal
  };
  const char* foreign = "belongs to another user";
  const char* writable = "(chmod go-w)";
  const char* link = "is a symbolic link";
  const Case cases[] = {
      // The calculator: the user's or root's, nobody else may write it, no link, a plain file.
      {"home/spanit", "file", 0700, Owner::User, nullptr},
      {"home/spanit", "file", 0755, Owner::Root, nullptr},
      {"home/spanit", "file", 0755, Owner::Other, foreign},
      {"home/spanit", "file", 0775, Owner::User, writable},
      {"home/spanit", "file", 0757, Owner::Root, writable},
      {"home/spanit", "link", 0, Owner::User, link},
      {"home/spanit", "folder", 0700, Owner::User, "is not a file"},
      // The folders on the way to it: the user's or root's, sticky when others may write them.
      {"", "folder", 0755, Owner::Root, nullptr},
      {"", "folder", 01777, Owner::Root, nullptr},
      {"", "folder", 0755, Owner::Other, "on the way to"},
      {"", "folder", 0777, Owner::User, "on the way to"},
      // What the program writes: the user's alone, root's too is not enough.
      {"home/Outputs", "folder", 0755, Owner::User, nullptr},
      {"home/Outputs", "folder", 0777, Owner::User, writable},
      {"home/Outputs", "folder", 0700, Owner::Other, foreign},
      {"home/Outputs", "folder", 0700, Owner::Root, foreign},
      {"home/Outputs", "link", 0, Owner::User, link},
      {"home/Outputs", "file", 0600, Owner::User, "is not a folder"},
      {"home/Run", "folder", 0700, Owner::Other, foreign},
      {"home/Run", "folder", 0770, Owner::User, writable},
      {"home/LogQUILLON2007.txt", "file", 0644, Owner::User, nullptr},
      {"home/LogQUILLON2007.txt", "file", 0644, Owner::Other, foreign},
      {"home/LogQUILLON2007.txt", "file", 0666, Owner::User, writable},
      {"home/Log.txt", "link", 0, Owner::User, link},
      {"home/Masters/QUILLON2007.db-wal", "file", 0600, Owner::Other, foreign},
      {"home/Masters/QUILLON2007.db-shm", "file", 0622, Owner::User, writable},
      {"home/Masters/QUILLON2007.db.lock", "link", 0, Owner::User, link},
      {"home/CalSpan.txt", "file", 0600, Owner::Other, foreign},
      {"home/nsccl.20070115.pos", "file", 0666, Owner::User, writable},
      {"home/nsccl.20070115.pos.part", "file", 0600, Owner::Other, foreign},
      {"home/nsccl.20070115.oun", "link", 0, Owner::User, link},
      {"home/spanit.part", "file", 0600, Owner::Other, foreign},
      // Only read by the program: the trade folders (a terminal writes there) and the clearing
      // house's parameter file.
      {"home/Trades/NSED", "folder", 0777, Owner::Other, nullptr},
      {"home/nsccl.20070115.s.spn", "file", 0666, Owner::Other, nullptr},
  };
  for (const Case& c : cases) {
    TempFolder f;
    const Installation inst = Installation::inFolder(f.file("home"));
    { Database db(inst.databasePath, inst.home); }
    const std::string path = *c.path ? f.file(c.path) : f.path();
    if (*c.path && std::string(c.path) != "home/Trades/NSED") {
      plant(path, c.kind, c.mode);
    } else {
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    const auto why = UnsafeInstallationReason(inst, playedOwners(path, c.owner));
    const std::string name = std::string(c.path) + " " + c.kind + " " + std::to_string(c.mode);
    if (!c.said) {
      EXPECT_FALSE(why) << name << ": " << *why;
      continue;
    }
    ASSERT_TRUE(why) << name;
    // The message names the path and says what to do.
    EXPECT_NE(why->find(path), std::string::npos) << name << ": " << *why;
    EXPECT_NE(why->find(c.said), std::string::npos) << name << ": " << *why;
    EXPECT_NE(why->find("start QUILLON2007 again."), std::string::npos) << *why;
  }
}

TEST(Installation, ACalculatorOrOutputFolderPlantedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can start a child as another user";
  TempFolder f;
  ASSERT_EQ(::chmod(f.path().c_str(), 0755), 0);
  const Installation inst = Installation::inFolder(f.file("home"));
  { Database db(inst.databasePath, inst.home); }
  // Once writable by everyone, another user plants a calculator and an open output folder.
  ASSERT_EQ(::chmod(inst.home.c_str(), 0777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::umask(0);
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
    const std::string spanit = inst.home + "/spanit";
    const int fd = ::open(spanit.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    if (fd < 0 || ::write(fd, "#!/bin/sh\n", 10) != 10) ::_exit(3);
    ::close(fd);
    ::_exit(::mkdir((inst.home + "/Outputs").c_str(), 0777) == 0 ? 0 : 4);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The folder check's fix done: the rest is still refused, one path after the other.
  ASSERT_EQ(::chmod(inst.home.c_str(), 0700), 0);
  for (const std::string& planted : {inst.home + "/Outputs", inst.home + "/spanit"}) {
    const auto why = UnsafeInstallationReason(inst);
    ASSERT_TRUE(why) << planted;
    EXPECT_NE(why->find(planted + " belongs to another user"), std::string::npos) << *why;
    std::filesystem::remove(planted);
  }
  EXPECT_FALSE(UnsafeInstallationReason(inst));
}

TEST(SpanRunCheck, TheWayToTheCalculatorAndTheWorkFilesAreLookedAtAgainBeforeTheStart) {
  struct Case {
    const char* name;  // which of the run's files, "folder" for the installation folder
    const char* kind;
    mode_t mode;
    Owner owner;
    bool refused;
  };
  const Case cases[] = {
      {"spanit", "file", 0755, Owner::Root, false},  {"spanit", "file", 0700, Owner::Other, true},
      {"spanit", "file", 0777, Owner::User, true},   {"spanit", "link", 0, Owner::User, true},
      {"folder", "folder", 0777, Owner::User, true}, {"folder", "folder", 0700, Owner::Other, true},
      {"script", "file", 0600, Owner::Other, true},  {"script", "link", 0, Owner::User, true},
      {"position", "file", 0666, Owner::User, true}, {"result", "link", 0, Owner::User, true},
      {"result", "file", 0600, Owner::User, false},
  };
  for (const Case& c : cases) {
    TempFolder f;
    const std::string home = f.file("home");
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    const SpanWorkFiles files = SpanWorkFilesOf(
        home, Date{std::chrono::year{2007}, std::chrono::month{1}, std::chrono::day{15}});
    const std::string name = c.name;
    if (name != "spanit") plant(files.calculator, "file", 0700);
    const std::string path = name == "spanit"     ? files.calculator
                             : name == "script"   ? files.script
                             : name == "position" ? files.position
                             : name == "result"   ? files.result
                                                  : home;
    if (name == "folder") {
      ASSERT_EQ(::chmod(home.c_str(), c.mode), 0);
    } else {
      plant(path, c.kind, c.mode);
    }
    const auto why = UnsafeSpanRunReason(files, playedOwners(path, c.owner));
    EXPECT_EQ(why.has_value(), c.refused) << c.name << " " << c.kind << " " << std::oct << c.mode;
    if (why) {
      EXPECT_NE(why->find(path), std::string::npos) << *why;
      EXPECT_NE(why->find("run the SPAN file again."), std::string::npos) << *why;
    }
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
  EXPECT_EQ(second.refusal(), "QUILLON2007 is running already on the book " + db + ".");
  const pid_t child = ::fork();
  if (child == 0) {
    BookLock other(db);
    ::_exit(other.tryLock() ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The database file, held by the lock too, stays free for SQLite and the program's other
  // connections.
  { Database again(db, f.path()); }
  ASSERT_TRUE(first->tryLock());
  ASSERT_TRUE(first->holdsFile());
  {
    Database one(db, f.path());
    Database two(db, f.path());
    one.exec("UPDATE SETTINGS SET NSEDFORMAT = 'ddmm'");
    two.exec("UPDATE SETTINGS SET NSEDFORMAT = 'mmdd'");
  }
  first.reset();
  EXPECT_TRUE(second.tryLock());
}

// Whether a second process, through `path`, can take the book.
bool anotherProcessTakes(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    BookLock other(path);
    ::_exit(other.tryLock() ? 1 : 0);
  }
  int status = -1;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return true;
  return WEXITSTATUS(status) != 0;
}

// Whether another process can take an exclusive flock on the file `path` leads to: a lock of
// any installation, home or runtime folder comes to that file.
bool fileLockFree(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = -1;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(BookLock, TheLockIsOnTheDatabaseFileWhateverNameLeadsToIt) {
  TempFolder f;
  const std::string db = f.file("first/Masters/QUILLON2007.db");
  { Database created(db, f.file("first")); }
  const std::string symbolic = f.file("second/Masters/QUILLON2007.db");
  const std::string hard = f.file("third/Masters/QUILLON2007.db");
  std::filesystem::create_directories(f.file("second/Masters"));
  std::filesystem::create_directories(f.file("third/Masters"));
  ASSERT_EQ(::symlink(db.c_str(), symbolic.c_str()), 0);
  ASSERT_EQ(::link(db.c_str(), hard.c_str()), 0);

  auto first = std::make_unique<BookLock>(db);
  ASSERT_TRUE(first->tryLock()) << first->error();
  EXPECT_TRUE(first->holdsFile());
  EXPECT_FALSE(fileLockFree(hard));
  for (const std::string& name : {symbolic, hard}) {
    EXPECT_FALSE(anotherProcessTakes(name)) << name;
    BookLock other(name);
    EXPECT_FALSE(other.tryLock()) << name;
    EXPECT_TRUE(other.error().empty()) << other.error();
  }
  // Its end frees the book under every name.
  first.reset();
  EXPECT_TRUE(fileLockFree(db));
  BookLock byLink(symbolic);
  EXPECT_TRUE(byLink.tryLock()) << byLink.error();
  EXPECT_FALSE(anotherProcessTakes(db));
  EXPECT_FALSE(anotherProcessTakes(hard));
}

TEST(BookLock, ABookMadeUnderTheLockIsHeldByItsFileBeforeItIsOpened) {
  TempFolder f;
  const std::string db = f.file("first/Masters/QUILLON2007.db");
  std::filesystem::create_directories(f.file("first/Masters"));
  BookLock first(db);
  ASSERT_TRUE(first.tryLock());
  EXPECT_FALSE(first.holdsFile());
  Database created(db, f.file("first"), &first);
  EXPECT_TRUE(created.created());
  EXPECT_TRUE(first.holdsFile());
  const std::string hard = f.file("QUILLON2007.db");
  ASSERT_EQ(::link(db.c_str(), hard.c_str()), 0);
  EXPECT_FALSE(anotherProcessTakes(hard));
  // A connection of another process that comes with its lock is refused before it opens the
  // file: no -wal or -shm appears beside the name it came by.
  const pid_t child = ::fork();
  if (child == 0) {
    BookLock other(hard);
    try {
      Database refused(hard, f.path(), &other);
    } catch (const std::exception& e) {
      const bool said =
          std::string(e.what()) == "QUILLON2007 is running already on the book " + hard + ".";
      ::_exit(said && !std::filesystem::exists(hard + "-wal") ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The holder's own connection is untouched.
  created.exec("UPDATE SETTINGS SET NSEDFORMAT = 'ddmm'");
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
