#pragma once

#include <string>
#include <vector>

namespace quillon {

// The run-long claim of one process on a book: exclusive locks (flock) on lock files of its own.
// One lies beside the database ("QUILLON2007.db.lock") and keeps out a second copy that comes by
// the same name. The others follow the file, not its name: "quillon2007.book.<device>.<inode>.lock"
// in each of the per-user folders every installation shares (SharedLockFolders), so that a
// second installation whose database is a symbolic or hard link to this one's is kept out too.
// The database file itself is not locked, so that SQLite's own locks and the other connections
// of the same process stay free. The locks end with the object or with the process, however it
// ends.
class BookLock {
 public:
  BookLock(const std::string& databasePath, std::vector<std::string> sharedFolders);
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;
  ~BookLock();

  // True when this process now holds the book; false when another holds it (or a lock file
  // cannot be made: `error()` then says why). A database that does not exist yet is held by its
  // name only; call again once it exists to hold it by the file too. A call that fails holds
  // nothing.
  bool tryLock();
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  // True when the book is held by its file as well as by its name.
  bool holdsFile() const { return !fileLocks_.empty(); }

 private:
  struct Held {
    int fd;
    std::string path;
  };
  void release();

  std::string databasePath_;
  std::string path_;
  std::vector<std::string> sharedFolders_;
  std::string error_;
  int fd_ = -1;
  std::vector<Held> fileLocks_;
};

// The per-user folders the file's locks live in, shared by every installation of the user: the
// user's runtime folder when it is the user's own and private, and /tmp/quillon2007-<uid>
// (created 0700) when that is. Never a folder of the installation.
std::vector<std::string> SharedLockFolders();

}  // namespace quillon
