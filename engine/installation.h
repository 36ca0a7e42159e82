#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "pathsafety.h"

namespace quillon {

// Where this installation keeps its files: the installation folder ($QUILLON_HOME, by default
// ~/.local/share/Tarnwell/QUILLON), the database file (Masters/QUILLON2007.db, or
// $QUILLON_DATABASE) and the log file (LogQUILLON2007.txt, or $QUILLON_LOGFILE).
struct Installation {
  std::string home;
  std::string databasePath;
  std::string logPath;
  std::string outputsFolder;

  static Installation fromEnvironment();
  static Installation inFolder(const std::string& home);
};

// Why the installation must not be used, or nothing when it may. The installation folder, the
// database's folder and the database file (those that exist) must belong to the user and be
// writable by nobody else: anyone who can write there can plant a book, read the password hashes
// through it, or point its files somewhere else. So must everything else the program writes or
// runs in the installation folder, each looked at without following a link: the database's
// companions (-wal, -shm, -journal, .lock), Outputs/, Run/, the log and its fallback Log.txt,
// the SPAN work files; and the way to the SPAN calculator `spanit`, which may also be root's
// (UnsafeProgramPathReason): another user's calculator would run as the user. The trade folders
// are only read.
std::optional<std::string> UnsafeInstallationReason(
    const Installation& inst, const FileOwners& owners = FileOwners::ofProcess());

// What the start-up did to keep the book its owner's alone: the paths whose modes it changed
// ("path (0644 -> 0600)"), or why it refuses to start.
struct BookPrivacy {
  std::vector<std::string> changed;
  std::optional<std::string> refusal;
};
using ModeChanger = int (*)(const char* path, mode_t mode);

// Takes away the rights of group and others from the program's own files where they are the
// user's: the database and its companions (-wal, -shm, -journal, .lock) and the log, 0600. A
// plain copy leaves a book that everyone can read. No folder's mode is changed. A link in place
// of a companion or of the log is not followed. A mode that cannot be changed refuses the start,
// naming the path and the fix. `changeMode` is chmod; tests replace it.
BookPrivacy MakeBookPrivate(const Installation& inst, ModeChanger changeMode = ::chmod);

// The folder of the single-instance lock and channel: the user's runtime folder when it is the
// user's own and private (mode 0700), otherwise "Run" in the installation folder, created 0700.
// A channel name in it must fit a local socket's 107 bytes; where "Run" is too deep for that, a
// folder of the user's own under /tmp. Nothing when no such folder can be had (the channel is
// then left out; the lock beside the database still keeps a second copy out).
std::optional<std::string> PrivateChannelFolder(const Installation& inst);

// True when `folder` is a folder (not a symbolic link) that belongs to the user and that nobody
// else may enter.
bool IsPrivateFolder(const std::string& folder);

}  // namespace quillon
