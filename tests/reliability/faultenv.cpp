/*
 * Puts the calling process under disk faults: permissions that bind root too, a tiny tmpfs, or a
 * cap on file size. Each class applies its fault in the constructor and lifts it in the
 * destructor, so the object's lifetime bounds the fault. The private mount namespace is the
 * exception, as the process stays in it after the unmount.
 */
#include "faultenv.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace quillon::reliability {
namespace {

bool getCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

// These capabilities are numbered below 32, so their bits all lie in the first of the two data
// words.
constexpr unsigned kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

}  // namespace

PermissionsApply::PermissionsApply() {
  __user_cap_data_struct data[2]{};
  if (!getCaps(data)) return;
  saved_[0] = data[0].effective;
  saved_[1] = data[1].effective;
  // Nothing to give up: ok_ stays true and restore_ false, so the destructor changes nothing.
  if ((data[0].effective & kOverrides) == 0) return;
  data[0].effective &= ~kOverrides;
  ok_ = setCaps(data);
  restore_ = ok_;
}

PermissionsApply::~PermissionsApply() {
  if (!restore_) return;
  __user_cap_data_struct data[2]{};
  if (!getCaps(data)) return;
  data[0].effective = saved_[0];
  data[1].effective = saved_[1];
  setCaps(data);
}

SmallFileSystem::SmallFileSystem(const std::string& folder, size_t bytes) : folder_(folder) {
  // A namespace of our own keeps the mount out of everyone else's sight and ends with us.
  if (::unshare(CLONE_NEWNS) != 0) {
    why_ = std::string("no mount namespace: ") + std::strerror(errno);
    return;
  }
  // Must come before the tmpfs mount: with shared propagation that mount would also appear in the
  // parent namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why_ = std::string("mounts cannot be made private: ") + std::strerror(errno);
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("quillon-small", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
      0) {
    why_ = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
  // Detaching works even while files on the mount are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallFileSystem::fill() {
  const std::string path = folder_ + "/filler";
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<char> block(4096, 'F');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // Single bytes use up whatever space is too small for a whole block.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

FileSizeLimit::FileSizeLimit(off_t bytes) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  oldCur_ = old.rlim_cur;
  oldMax_ = old.rlim_max;
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit drops. Keeping the hard one lets the destructor raise it again without
  // privilege.
  rlimit lim{static_cast<rlim_t>(bytes), old.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit lim{static_cast<rlim_t>(oldCur_), static_cast<rlim_t>(oldMax_)};
  ::setrlimit(RLIMIT_FSIZE, &lim);
  // Restored after the limit, since a write past the cap under the default action would end the
  // process.
  std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace quillon::reliability
