#pragma once

#include <optional>
#include <string>

#include "pathsafety.h"
#include "spanfiles.h"

namespace quillon {

// Why the SPAN calculator must not be started now, or nothing. Looked at right before the start,
// with lstat and without following a link, since a look at start-up alone leaves the time
// between open: the way to `spanit` (the user's or root's, writable by nobody else, no link in
// its place) and the run's work files (the user's, writable by nobody else, no links).
std::optional<std::string> UnsafeSpanRunReason(const SpanWorkFiles& files,
                                               const FileOwners& owners = FileOwners::ofProcess());

}  // namespace quillon
