// The X authority file a root process uses. XAUTHORITY comes from the caller,
// and whatever file it names, root would read it and send its cookie to the
// display the caller named: a cookie of root's only, or a named pipe that
// never ends the read. So root reads it with the caller's own rights, and
// only a small regular file, into a copy of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Core/FileRightsScope.h"

namespace BaseCore {

// The largest authority file taken; real ones hold a few entries of some
// dozens of bytes each.
constexpr size_t kMaxXAuthorityBytes = 64 * 1024;

// Reads the file at path with the rights (none: the process's own): no link
// at its name, a regular file of at most kMaxXAuthorityBytes. Its bytes go to
// a sealed in-memory file of mode 0600 that stays open for the process's
// life; the name of that copy (under /proc), or empty when the file cannot be
// taken.
std::string PrivateXAuthorityCopy(const std::string& path, const std::optional<tagFileRights>& rights);

// The name of a sealed in-memory copy of these bytes, as above; empty when
// none could be made.
std::string SealedXAuthorityCopy(const std::string& bytes);

}  // namespace BaseCore
