#include "outputfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "quillonerror.h"

namespace quillon {

namespace {

constexpr const char* kSource = "OutputFile";
// The files of the program's database that no written file may replace, as suffixes of its path.
constexpr const char* kOwnSuffixes[] = {"", "-wal", "-shm", ".lock"};

// The temporary file's name: short, whatever the target's length, and of a form no other file
// is likely to have.
constexpr std::string_view kTemporaryPrefix = ".quillon2007-";
constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::size_t kTemporaryRandom = 8;
// A temporary file untouched for this long was left by a write that never ended.
constexpr time_t kLeftoverAge = 60 * 60;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name with its folder's links resolved (the name itself as it is).
std::string resolvedName(const std::string& path) {
  char buffer[PATH_MAX];
  const std::string folder = folderOf(path);
  const char* real = ::realpath(folder.c_str(), buffer);
  return (real ? std::string(real) : folder) + "/" + baseOf(path);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw QuillonError(errnum::PathNotFound, kSource,
                     what + " " + path + " : " + std::strerror(error));
}

std::string randomLetters() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kTemporaryRandom] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string s;
  for (const unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
  return s;
}

bool isTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size() ||
      name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
      name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
    return false;
  }
  for (const char c : name.substr(kTemporaryPrefix.size(), kTemporaryRandom)) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

// Removes from `folder` the temporary files of writes that never ended (killed half way): names
// of the writer's form only, plain files of the user's, untouched for over an hour. Whatever
// cannot be looked at or removed stays.
void removeLeftovers(const std::string& folder) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  const time_t now = ::time(nullptr);
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != user || now - st.st_mtime <= kLeftoverAge) continue;
    ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

OutputFile::OutputFile(std::string target, std::string ownDatabase)
    : target_(std::move(target)), ownDatabase_(std::move(ownDatabase)) {
  refuseOwnDatabase();
  const std::string folder = folderOf(target_);
  removeLeftovers(folder);
  const std::string stem = folder + "/" + std::string(kTemporaryPrefix);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + randomLetters() + std::string(kTemporarySuffix);
    const int fd =
        ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = name;
      return;
    }
    if (errno != EEXIST) fail("Cannot create a file in", folderOf(target_), errno);
  }
  fail("Cannot create a file in", folderOf(target_), EEXIST);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("Cannot write", target_, n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OutputFile::refuseOwnDatabase() const {
  if (ownDatabase_.empty()) return;
  struct stat byName {};
  struct stat byLink {};
  const bool named = ::lstat(target_.c_str(), &byName) == 0;
  const bool linked = ::stat(target_.c_str(), &byLink) == 0;
  const std::string name = resolvedName(target_);
  for (const char* suffix : kOwnSuffixes) {
    const std::string own = ownDatabase_ + suffix;
    struct stat ownFile {};
    bool same = name == resolvedName(own);
    if (!same && ::stat(own.c_str(), &ownFile) == 0) {
      same = (named && sameFile(byName, ownFile)) || (linked && sameFile(byLink, ownFile));
    }
    if (same) {
      throw QuillonError(OwnDatabase, kSource, target_ + " is the program's own database");
    }
  }
}

void OutputFile::commit() {
  if (::fsync(fd_) != 0) fail("Cannot write", target_, errno);
  // What is renamed must be the file written: the temporary's name may not have been replaced.
  struct stat written {};
  struct stat named {};
  if (::fstat(fd_, &written) != 0) fail("Cannot write", target_, errno);
  if (::lstat(temporary_.c_str(), &named) != 0) fail("Cannot write", target_, errno);
  if (!sameFile(written, named) || !S_ISREG(named.st_mode)) fail("Cannot write", target_, EEXIST);
  refuseOwnDatabase();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail("Cannot write", target_, errno);
  temporary_.clear();
  ::close(fd_);
  fd_ = -1;
  // The new name on the disk as well.
  const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void WriteOutputFile(const std::string& target, std::string_view bytes,
                     const std::string& ownDatabase) {
  OutputFile file(target, ownDatabase);
  file.write(bytes);
  file.commit();
}

}  // namespace quillon
