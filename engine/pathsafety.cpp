/*
 * Judges files and folders by owner, type and permission bits and returns a sentence for the user
 * about the first problem found, or nothing. UnsafeEntryReason looks at a single entry;
 * UnsafeProgramPathReason walks from the root down to a program, follows links by hand and checks
 * the folders it enters. Both read entries with lstat, let FileOwners decide whose an entry is,
 * and take most of their wording from the small helpers. Nothing is kept between calls.
 */
#include "pathsafety.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace quillon {
namespace {

std::string fileOrFolder(EntryKind kind) { return kind == EntryKind::File ? "file" : "folder"; }

std::string anotherUsers(const std::string& what, const std::string& path, const char* again) {
  return what + " " + path + " belongs to another user. Remove it, or have it given to you " +
         "(chown), and " + again + ".";
}

std::string writableByOthers(const std::string& what, const std::string& path, const char* again) {
  return what + " " + path +
         " can be changed by other users. Take away their write permission (chmod go-w) and " +
         again + ".";
}

std::string aLink(const std::string& what, const std::string& path, EntryKind kind,
                  const char* again) {
  return what + " " + path + " is a symbolic link. Put the " + fileOrFolder(kind) +
         " itself in its place and " + again + ".";
}

std::string notA(const std::string& what, const std::string& path, EntryKind kind,
                 const char* again) {
  return what + " " + path + " is not a " + fileOrFolder(kind) + ". Remove it and " + again + ".";
}

// One of the two bits is enough, and the owner's own write bit plays no part: 0664 gives true,
// 0644 false.
bool writableByGroupOrOthers(mode_t mode) { return (mode & (S_IWGRP | S_IWOTH)) != 0; }

// Leading, doubled and trailing slashes give no part, so "/usr//bin/" becomes "usr", "bin". The
// names "." and ".." are kept for the walk to interpret.
std::deque<std::string> partsOf(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Works on the text alone, which is right only while the folder's path holds no link. "/usr" and
// "/" both give "/", so ".." at the root stays there.
std::string parentOf(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return folder.substr(0, slash);
}

// The root already ends in a slash; without this case its entries would come out as "//usr".
std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A folder the way to a program passes through: the user's or root's, and nobody else may put
// another entry in place of the next one.
std::optional<std::string> unsafeFolderOnTheWay(const std::string& folder, const struct stat& st,
                                                const std::string& program,
                                                const FileOwners& owners, const char* again) {
  const uid_t owner = owners.owner(folder, st.st_uid);
  if (owner != owners.user && owner != 0) {
    return "The folder " + folder + ", on the way to " + program +
           ", belongs to another user. Keep the installation in a folder of your own and " + again +
           ".";
  }
  // Mode 0777 is refused here, while 01777 passes because of its sticky bit.
  if (writableByGroupOrOthers(st.st_mode) && (st.st_mode & S_ISVTX) == 0) {
    return "The folder " + folder + ", on the way to " + program +
           ", can be changed by other users. Take away their write permission (chmod go-w) and " +
           again + ".";
  }
  return std::nullopt;
}

}  // namespace

FileOwners FileOwners::ofProcess() {
  FileOwners o;
  o.user = ::geteuid();
  return o;
}

std::optional<std::string> UnsafeEntryReason(const std::string& path, const char* what,
                                             EntryKind kind, bool rootToo, const FileOwners& owners,
                                             const char* again) {
  struct stat st {};
  // A failed lstat of whatever cause ends here, so getting no reason does not prove that the entry
  // exists.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  const uid_t owner = owners.owner(path, st.st_uid);
  if (owner != owners.user && !(rootToo && owner == 0)) return anotherUsers(what, path, again);
  // Must come before the type and permission tests. lstat describes the link itself, which is
  // neither a plain file nor a folder, and whose mode often reads 0777, so a later test would give
  // the wrong reason.
  if (S_ISLNK(st.st_mode)) return aLink(what, path, kind, again);
  if (kind == EntryKind::File ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) {
    return notA(what, path, kind, again);
  }
  if (writableByGroupOrOthers(st.st_mode)) return writableByOthers(what, path, again);
  return std::nullopt;
}

std::optional<std::string> UnsafeProgramPathReason(const std::string& path, const char* what,
                                                   const FileOwners& owners, const char* again) {
  if (path.empty()) return std::nullopt;
  std::string absolute = path;
  if (absolute.front() != '/') {
    // With a null buffer getcwd allocates the text itself, hence the free once it is copied.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return std::nullopt;
    absolute = std::string(cwd) + "/" + absolute;
    std::free(cwd);
  }
  // Each name is looked at in the folder reached so far, links resolved by hand, so that what is
  // checked is what the start of the program will pass through.
  std::deque<std::string> rest = partsOf(absolute);
  // From here on, current is a folder that has been checked and whose path contains no links; the
  // steps below keep it so.
  std::string current = "/";
  struct stat st {};
  // The root has no name among the parts, so the loop would never check it.
  if (::lstat("/", &st) != 0) return std::nullopt;
  if (auto r = unsafeFolderOnTheWay("/", st, path, owners, again)) return r;
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.front();
    rest.pop_front();
    if (part == ".") continue;
    // Goes up from the resolved folder, as the system does: if /a links to /x/y, then "/a/.." is
    // /x and not "/".
    if (part == "..") {
      current = parentOf(current);
      continue;
    }
    const std::string next = joined(current, part);
    if (::lstat(next.c_str(), &st) != 0) return std::nullopt;
    // Taken before a link's target is put into rest, so it tells whether this name ends the whole
    // path still to be walked.
    const bool last = rest.empty();
    const uid_t owner = owners.owner(next, st.st_uid);
    const bool usersOrRoots = owner == owners.user || owner == 0;
    if (S_ISLNK(st.st_mode)) {
      // A link in the last place is refused, not followed, whoever owns it.
      if (last) return aLink(what, path, EntryKind::File, again);
      if (!usersOrRoots) {
        return "The link " + next + ", on the way to " + path +
               ", belongs to another user. Keep the installation in a folder of your own and " +
               again + ".";
      }
      // Counted over the whole walk, because two links pointing at each other would otherwise
      // refill rest forever. The 41st link ends it.
      if (++links > 40) {
        return std::string(what) + " " + path + " cannot be reached (" + std::strerror(ELOOP) +
               "). Put it in a folder of your own and " + again + ".";
      }
      std::vector<char> target(PATH_MAX + 1);
      const ssize_t n = ::readlink(next.c_str(), target.data(), PATH_MAX);
      if (n <= 0) return std::nullopt;
      // readlink writes no closing zero byte, so the length has to come from n.
      const std::string to(target.data(), static_cast<size_t>(n));
      // An absolute target starts again at the root. A relative one continues from the folder
      // holding the link, which current still names.
      if (to.front() == '/') current = "/";
      std::deque<std::string> more = partsOf(to);
      // The target's names go before those still waiting. For /opt/app/run with app linked to
      // "../srv/app2", current is "/opt" and rest becomes "..", "srv", "app2", "run", which leads
      // to /srv/app2/run.
      rest.insert(rest.begin(), more.begin(), more.end());
      continue;
    }
    if (last) {
      if (!S_ISREG(st.st_mode)) return notA(what, path, EntryKind::File, again);
      if (!usersOrRoots) return anotherUsers(what, path, again);
      if (writableByGroupOrOthers(st.st_mode)) return writableByOthers(what, path, again);
      return std::nullopt;
    }
    // A plain file where a folder should be: nothing can be started there.
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    // Checked before current moves into it, since whoever can change this folder can swap the next
    // entry.
    if (auto r = unsafeFolderOnTheWay(next, st, path, owners, again)) return r;
    current = next;
  }
  return std::nullopt;
}

}  // namespace quillon
