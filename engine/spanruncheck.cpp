/*
 * Checks the calculator's path first, then the script, position and result files, and returns the
 * first reason found, leaving the rest unchecked; an empty result means every check passed.
 */
#include "spanruncheck.h"

namespace quillon {

std::optional<std::string> UnsafeSpanRunReason(const SpanWorkFiles& files,
                                               const FileOwners& owners) {
  const char* again = "run the SPAN file again";
  if (auto r = UnsafeProgramPathReason(files.calculator, "The SPAN calculator", owners, again)) {
    return r;
  }
  for (const std::string* path : {&files.script, &files.position, &files.result}) {
    if (auto r =
            UnsafeEntryReason(*path, "The SPAN work file", EntryKind::File, false, owners, again)) {
      return r;
    }
  }
  return std::nullopt;
}

}  // namespace quillon
