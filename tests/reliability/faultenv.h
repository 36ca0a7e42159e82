#pragma once

#include <sys/types.h>

#include <string>

namespace quillon::reliability {

// While it lives, file permissions bind this process even when it runs as root: the
// capabilities that override them are taken out of the effective set (they stay permitted and
// come back at the end). Without root nothing needs doing.
class PermissionsApply {
 public:
  PermissionsApply();
  ~PermissionsApply();
  PermissionsApply(const PermissionsApply&) = delete;
  PermissionsApply& operator=(const PermissionsApply&) = delete;
  // False when the process could not give up the overriding capabilities.
  bool ok() const { return ok_; }

 private:
  bool restore_ = false;
  bool ok_ = true;
  unsigned saved_[2] = {0, 0};
};

// A small file system of its own: a tmpfs of `bytes` mounted on `folder` in a mount namespace of
// this process (needs CAP_SYS_ADMIN). When that cannot be had, `ok()` is false and `why()` says
// why.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& folder, size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  // Fills the free space with a file, so that the next block a file needs is not there.
  void fill();

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

// While it lives, no file of this process may grow beyond `bytes` (RLIMIT_FSIZE; writes past it
// fail with EFBIG, SIGXFSZ ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(off_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long oldCur_ = 0, oldMax_ = 0;
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace quillon::reliability
