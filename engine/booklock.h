#pragma once

#include <string>

namespace quillon {

// The run-long claim of one process on a book: exclusive locks (flock) on the lock file beside
// the database ("QUILLON2007.db.lock"), which keeps out a second copy that comes by the same name
// even before the book exists, and on the database file itself, which keeps out a second copy
// that comes by any other name of the file (a symbolic or a hard link), whatever its installation,
// home or runtime folder. No folder outside the book's is used, so nothing another user leaves in
// /tmp or elsewhere can take the lock or keep it from being taken.
//
// The database file's lock is taken before SQLite first opens the file and is held through a
// descriptor of its own until the object ends, which must be after every connection of the
// process to the book has closed. On a local file system Linux keeps flock locks apart from the
// POSIX locks SQLite takes, but closing any descriptor of the file drops every POSIX lock the
// process holds on it: so this descriptor is opened while no connection is open and is never
// closed early. Nothing renames or replaces the database file during a run, so the lock stays on
// its inode. The locks end with the object or with the process, however it ends.
class BookLock {
 public:
  explicit BookLock(const std::string& databasePath);
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;
  ~BookLock();

  // True when this process now holds the book; false when another holds it (`error()` empty) or
  // a lock cannot be taken (`error()` says why). A database that does not exist yet is held by
  // its name only; call again once it exists (right after it was made, before it is opened) to
  // hold it by the file too. Call it while no connection of this process is open on the file.
  bool tryLock();
  const std::string& error() const { return error_; }
  // What the start says when tryLock failed: the error, or that another copy has the book.
  std::string refusal() const;
  // The lock file beside the database.
  const std::string& path() const { return path_; }
  // True when the book is held by its file as well as by its name.
  bool holdsFile() const { return fileFd_ >= 0; }

 private:
  void release();

  std::string databasePath_;
  std::string path_;
  std::string error_;
  int fd_ = -1;
  int fileFd_ = -1;
};

}  // namespace quillon
