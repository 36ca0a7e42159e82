#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace quillon {

// Whose a file is, as the ownership checks see it: `user` is the program's user, and `ownerOf`
// gives a path's owner from the one lstat reports (left empty, the reported one counts). Tests
// replace them to play another user without being one.
struct FileOwners {
  uid_t user = 0;
  std::function<uid_t(const std::string& path, uid_t statOwner)> ownerOf;

  // The process's effective user, owners as lstat reports them.
  static FileOwners ofProcess();
  uid_t owner(const std::string& path, uid_t statOwner) const {
    return ownerOf ? ownerOf(path, statOwner) : statOwner;
  }
};

enum class EntryKind { File, Folder };

// What is wrong with the file or folder at `path`, looked at without following a link: it
// belongs to another user (root counts as the user where `rootToo`), group or others may write
// it, it is a link, or it is not of `kind`. `what` names it ("The SPAN result file"), `again` ends
// the fix ("start QUILLON2007 again"). Nothing when it is fine or does not exist.
std::optional<std::string> UnsafeEntryReason(const std::string& path, const char* what,
                                             EntryKind kind, bool rootToo, const FileOwners& owners,
                                             const char* again);

// What is wrong with the way to the program at `path`: every folder from the root down and every
// link on the way must belong to the user or to root and no folder may be writable by group or
// others (a sticky folder such as /tmp excepted: nobody can rename what is not theirs there); the
// program itself must be a plain file of the user or root, writable by nobody else, and not a
// link. Nothing when it is fine, or when something on the way does not exist.
std::optional<std::string> UnsafeProgramPathReason(const std::string& path, const char* what,
                                                   const FileOwners& owners, const char* again);

}  // namespace quillon
