#include "booklock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillon {
namespace {

enum class Outcome { Held, Busy, Failed };

// An exclusive lock on `fd` without waiting.
Outcome lockDescriptor(int fd, const std::string& path, std::string& error) {
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return Outcome::Held;
  if (errno == EWOULDBLOCK) return Outcome::Busy;
  error = "Cannot lock " + path + " (" + std::strerror(errno) + ")";
  return Outcome::Failed;
}

// Opens the lock file `path` (never through a link; created 0600) and locks it. The descriptor
// is left in `fd` when held.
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
    fd = -1;
    return Outcome::Failed;
  }
  const Outcome o = lockDescriptor(fd, path, error);
  if (o != Outcome::Held) {
    ::close(fd);
    fd = -1;
  }
  return o;
}

}  // namespace

BookLock::BookLock(const std::string& databasePath)
    : databasePath_(databasePath), path_(databasePath + ".lock") {}

BookLock::~BookLock() { release(); }

void BookLock::release() {
  if (fileFd_ >= 0) ::close(fileFd_);
  fileFd_ = -1;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string BookLock::refusal() const {
  if (!error_.empty()) return error_;
  return "QUILLON2007 is running already on the book " + databasePath_ + ".";
}

bool BookLock::tryLock() {
  error_.clear();
  if (fd_ < 0 && lockFile(path_, fd_, error_) != Outcome::Held) return false;
  if (holdsFile()) return true;
  // The file the name leads to, through any link; a hard link is the same file. Read-only is
  // enough for the lock; O_NONBLOCK keeps a FIFO in its place from hanging the open.
  const int fd = ::open(databasePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error_ = "Cannot open " + databasePath_ + " (" + std::strerror(errno) + ")";
    release();
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = databasePath_ + " is no database file";
    ::close(fd);
    release();
    return false;
  }
  if (lockDescriptor(fd, databasePath_, error_) != Outcome::Held) {
    ::close(fd);
    release();
    return false;
  }
  fileFd_ = fd;
  return true;
}

}  // namespace quillon
