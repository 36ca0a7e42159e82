#include "booklock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installation.h"

namespace quillon {
namespace {

enum class Outcome { Held, Busy, Failed };

// Opens `path` (never through a link; created 0600) and takes an exclusive lock on it without
// waiting. The descriptor is left in `fd` when held.
Outcome lockFile(const std::string& path, int& fd, std::string& error) {
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    error = "Cannot open " + path + " (" + std::strerror(errno) + ")";
    return Outcome::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    error = path + " is no lock file of yours";
    ::close(fd);
    return Outcome::Failed;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Outcome::Busy;
    error = "Cannot lock " + path + " (" + std::strerror(e) + ")";
    return Outcome::Failed;
  }
  return Outcome::Held;
}

// As lockFile, for a lock file its holder removes when it ends: a lock taken on a file that was
// removed meanwhile is no lock, and the file at the name is tried again.
Outcome lockRemovableFile(const std::string& path, int& fd, std::string& error) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const Outcome o = lockFile(path, fd, error);
    if (o != Outcome::Held) return o;
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return Outcome::Held;
    }
    ::close(fd);
  }
  error = "Cannot lock " + path + " (it keeps being replaced)";
  return Outcome::Failed;
}

std::string hex(unsigned long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", v);
  return buf;
}

}  // namespace

BookLock::BookLock(const std::string& databasePath, std::vector<std::string> sharedFolders)
    : databasePath_(databasePath),
      path_(databasePath + ".lock"),
      sharedFolders_(std::move(sharedFolders)) {}

BookLock::~BookLock() { release(); }

void BookLock::release() {
  // Removed while still held: whoever opened the file meanwhile finds it gone and tries again.
  for (const Held& h : fileLocks_) {
    ::unlink(h.path.c_str());
    ::close(h.fd);
  }
  fileLocks_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool BookLock::tryLock() {
  error_.clear();
  if (fd_ < 0) {
    int fd = -1;
    if (lockFile(path_, fd, error_) != Outcome::Held) return false;
    fd_ = fd;
  }
  if (holdsFile()) return true;
  // The file the name leads to, through any link; a hard link is the same file.
  struct stat st {};
  if (::stat(databasePath_.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error_ = "Cannot look at " + databasePath_ + " (" + std::strerror(errno) + ")";
    release();
    return false;
  }
  if (sharedFolders_.empty()) {
    error_ = "No private folder of yours for the book's lock: make /tmp/quillon2007-" +
             std::to_string(::geteuid()) +
             " a folder of yours with mode 0700 (or remove it) and start QUILLON2007 again.";
    release();
    return false;
  }
  const std::string name = "/quillon2007.book." + hex(static_cast<unsigned long long>(st.st_dev)) +
                           "." + hex(static_cast<unsigned long long>(st.st_ino)) + ".lock";
  std::vector<Held> taken;
  for (const std::string& folder : sharedFolders_) {
    Held h{-1, folder + name};
    if (lockRemovableFile(h.path, h.fd, error_) != Outcome::Held) {
      fileLocks_ = std::move(taken);
      release();
      return false;
    }
    taken.push_back(h);
  }
  fileLocks_ = std::move(taken);
  return true;
}

std::vector<std::string> SharedLockFolders() {
  std::vector<std::string> folders;
  struct stat first {};
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && runtime[0] == '/' && IsPrivateFolder(runtime) && ::stat(runtime, &first) == 0) {
    folders.emplace_back(runtime);
  }
  const std::string own = "/tmp/quillon2007-" + std::to_string(::geteuid());
  struct stat st {};
  if ((::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(own) &&
      ::stat(own.c_str(), &st) == 0) {
    // The same folder twice would be locked against itself.
    if (folders.empty() || st.st_dev != first.st_dev || st.st_ino != first.st_ino) {
      folders.push_back(own);
    }
  }
  return folders;
}

}  // namespace quillon
