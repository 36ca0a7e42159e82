/*
 * Claims a book by opening a lock file, checking that it is a regular file of the effective user,
 * and taking a flock without waiting; the descriptor kept in fd_ carries the claim.
 */
#include "booklock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillon {

BookLock::BookLock(const std::string& databasePath) : path_(databasePath + ".lock") {}

BookLock::~BookLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool BookLock::tryLock() {
  if (fd_ >= 0) return true;
  error_.clear();
  // O_CLOEXEC keeps a program started from this one from inheriting the descriptor, and the lock
  // with it.
  const int fd =
      ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    error_ = "Cannot open " + path_ + " (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    error_ = path_ + " is no lock file of yours";
    ::close(fd);
    return false;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // A lock held elsewhere leaves error_ empty, which tells it from a failure.
    if (errno != EWOULDBLOCK) error_ = "Cannot lock " + path_ + " (" + std::strerror(errno) + ")";
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace quillon
