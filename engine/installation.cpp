#include "installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace quillon {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one look the same to callers, so both fall back to the
  // defaults.
  return v ? std::string(v) : std::string();
}

// What is wrong with the ownership or the rights of `path`, or nothing. A path that does not
// exist yet is fine: the program creates it owner-only.
std::optional<std::string> unsafeReason(const std::string& path, const char* what,
                                        const FileOwners& owners) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (owners.owner(path, st.st_uid) != owners.user) {
    return std::string(what) + " " + path +
           " belongs to another user. QUILLON2007 starts only on an installation of your own.";
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::string(what) + " " + path +
           " can be changed by other users. Take away their write permission (chmod go-w) and "
           "start QUILLON2007 again.";
  }
  return std::nullopt;
}

// Makes `folder` (mode 0700 when new) and tells whether it is private.
bool makePrivateFolder(const std::string& folder) {
  // A folder that already exists keeps its mode, so the check below decides whether it will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolder(folder);
}

// A channel's path, the folder, "/", "quillon2007-" and 16 hex digits, must stay within the 107
// bytes of a local socket's path.
constexpr size_t kChannelNameLength = 1 + 12 + 16;
constexpr size_t kSocketPathMax = 107;

// The name takes 29 bytes, which leaves at most 78 for the folder.
bool fitsSocketPath(const std::string& folder) {
  return folder.size() + kChannelNameLength <= kSocketPathMax;
}

}  // namespace

Installation Installation::inFolder(const std::string& home) {
  Installation i;
  i.home = home;
  while (i.home.size() > 1 && i.home.back() == '/') i.home.pop_back();
  i.databasePath = i.home + "/Masters/QUILLON2007.db";
  i.logPath = i.home + "/LogQUILLON2007.txt";
  i.outputsFolder = i.home + "/Outputs";
  return i;
}

Installation Installation::fromEnvironment() {
  std::string home = env("QUILLON_HOME");
  if (home.empty()) {
    std::string user = env("HOME");
    if (user.empty()) user = "/tmp";
    home = user + "/.local/share/Tarnwell/QUILLON";
  }
  Installation i = inFolder(home);
  // The override replaces the whole path, so the database may lie outside the installation folder.
  // That is why its parent folder is checked separately.
  if (auto db = env("QUILLON_DATABASE"); !db.empty()) i.databasePath = db;
  if (auto log = env("QUILLON_LOGFILE"); !log.empty()) i.logPath = log;
  return i;
}

namespace {

// The names of the SPAN run's work files in the installation folder, whatever their day:
// nsccl.<day>.pos (and its .part while written), nsccl.<day>.oun, CalSpan.txt, spanit.part.
bool isSpanWorkFile(const std::string& name) {
  if (name == "CalSpan.txt" || name == "spanit.part") return true;
  auto endsWith = [&](const char* tail) {
    const std::string t(tail);
    return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
  };
  return name.rfind("nsccl.", 0) == 0 &&
         (endsWith(".pos") || endsWith(".pos.part") || endsWith(".oun"));
}

bool inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

constexpr const char* kStartAgain = "start QUILLON2007 again";

}  // namespace

std::optional<std::string> UnsafeInstallationReason(const Installation& inst,
                                                    const FileOwners& owners) {
  if (auto r = unsafeReason(inst.home, "The installation folder", owners)) return r;
  const std::string masters = std::filesystem::path(inst.databasePath).parent_path().string();
  if (!masters.empty()) {
    if (auto r = unsafeReason(masters, "The database folder", owners)) return r;
  }
  if (auto r = unsafeReason(inst.databasePath, "The database", owners)) return r;

  struct Entry {
    std::string path;
    const char* what;
    EntryKind kind;
  };
  std::vector<Entry> entries;
  for (const char* suffix : {"-wal", "-shm", "-journal", ".lock"}) {
    entries.push_back({inst.databasePath + suffix, "The database's companion", EntryKind::File});
  }
  entries.push_back({inst.home + "/Outputs", "The output folder", EntryKind::Folder});
  entries.push_back({inst.home + "/Run", "The run folder", EntryKind::Folder});
  if (inside(inst.logPath, inst.home)) {
    entries.push_back({inst.logPath, "The log", EntryKind::File});
  }
  entries.push_back({inst.home + "/Log.txt", "The log", EntryKind::File});
  std::error_code ec;
  std::vector<std::string> work;
  for (std::filesystem::directory_iterator it(inst.home, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isSpanWorkFile(name)) work.push_back(it->path().string());
  }
  for (const std::string& path : work) {
    entries.push_back({path, "The SPAN work file", EntryKind::File});
  }
  for (const Entry& e : entries) {
    if (auto r = UnsafeEntryReason(e.path, e.what, e.kind, false, owners, kStartAgain)) return r;
  }
  return UnsafeProgramPathReason(inst.home + "/spanit", "The SPAN calculator", owners, kStartAgain);
}

BookPrivacy MakeBookPrivate(const Installation& inst, ModeChanger changeMode) {
  // Only the program's own files: a folder may be the user's home, a folder shared with the
  // user's group or ~/Documents, and its mode adds nothing once the files in it are 0600 (SQLite
  // gives -wal and -shm the database file's mode). The database is taken as the start-up check
  // took it, through a link (its target was found the user's); the companions and the log only as
  // they are, as the log is written.
  struct Entry {
    std::string path;
    const char* what;
    bool throughLink;
  };
  std::vector<Entry> entries{{inst.databasePath, "The database", true}};
  for (const char* suffix : {"-wal", "-shm", "-journal", ".lock"}) {
    entries.push_back({inst.databasePath + suffix, "The database's companion", false});
  }
  // It names trades and sheets.
  entries.push_back({inst.logPath, "The log", false});
  BookPrivacy result;
  for (const Entry& e : entries) {
    struct stat st {};
    const int rc = e.throughLink ? ::stat(e.path.c_str(), &st) : ::lstat(e.path.c_str(), &st);
    if (rc != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) continue;
    const mode_t old = st.st_mode & 07777;
    if ((old & 077) == 0) continue;
    const mode_t mode = old & 0700;
    if (changeMode(e.path.c_str(), mode) != 0) {
      result.refusal = std::string(e.what) + " " + e.path +
                       " can be read by other users and its permissions cannot be changed (" +
                       std::strerror(errno) + "). Make it yours alone (chmod 600 " + e.path +
                       ") and start QUILLON2007 again.";
      return result;
    }
    char text[32];
    std::snprintf(text, sizeof text, " (%04o -> %04o)", static_cast<unsigned>(old),
                  static_cast<unsigned>(mode));
    result.changed.push_back(e.path + text);
  }
  return result;
}

bool IsPrivateFolder(const std::string& folder) {
  struct stat st {};
  // lstat looks at a symbolic link itself, which then fails the folder test. Any right for group
  // or others also fails: 0700 passes, 0750 does not.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<std::string> PrivateChannelFolder(const Installation& inst) {
  const std::string runtime = env("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime.front() == '/' && IsPrivateFolder(runtime) &&
      fitsSocketPath(runtime)) {
    return runtime;
  }
  std::error_code ec;
  // The path is made absolute so that it does not depend on the working directory; a failure in ec
  // rules out this candidate below.
  std::string home = std::filesystem::absolute(inst.home, ec).lexically_normal().string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string run = home + "/Run";
  // The length is tested first, so no folder is created that could not hold a channel.
  if (!ec && fitsSocketPath(run) && makePrivateFolder(run)) return run;
  // The user id keeps users apart in the shared folder, and a folder of this name owned by someone
  // else is refused. The path is short enough to need no length test.
  const std::string own = "/tmp/quillon2007-" + std::to_string(::geteuid());
  if (makePrivateFolder(own)) return own;
  return std::nullopt;
}

}  // namespace quillon
