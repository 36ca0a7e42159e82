#pragma once

#include <string>

namespace quillon {

// The run-long claim of one process on a book: an exclusive lock (flock) on a lock file of its own
// beside the database ("QUILLON2007.db.lock"). The database file itself is not locked, so that
// SQLite's own locks and the other connections of the same process stay free. The lock ends with
// the object or with the process, however it ends.
class BookLock {
 public:
  explicit BookLock(const std::string& databasePath);
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;
  ~BookLock();

  // True when this process now holds the book; false when another holds it (or the lock file
  // cannot be made: `error()` then says why).
  bool tryLock();
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace quillon
