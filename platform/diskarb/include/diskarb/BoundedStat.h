// A look at a file by its name that may never come back: the file of a loop
// device on a mount whose daemon stopped hangs every look up of its name,
// and a listing or a page that waited for it would never go on.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "diskarb/AnswerBound.h"

namespace diskarb {

// stat() of the path on a thread of its own, waited for `within` at most;
// nothing when it failed or did not come back in time, and then, given
// `error`, why: the errno of the look, ETIMEDOUT when it did not come back.
// While a look at the path has hung for `within`, a later one answers
// nothing at once.
std::optional<struct stat> StatWithin(const std::string& path, std::chrono::milliseconds within = AnswerBound(),
                                      int* error = nullptr);

// fstat() of an open descriptor within `within`, as StatWithin: a file on
// a mount whose daemon stopped holds the look once what the kernel keeps of
// its status is old. Kept under the path the descriptor was opened by, so
// that while a look at that file hangs a later one answers nothing at once.
std::optional<struct stat> FileStatWithin(int fd, std::chrono::milliseconds within = AnswerBound());

// MountAnswersWithin for the file system an open descriptor's file lies in,
// asked through the descriptor: nothing of a path is looked up.
bool FileMountAnswersWithin(int fd, std::chrono::milliseconds within = AnswerBound());

// blockio::DeviceSize of an open descriptor, its status looked at as
// FileStatWithin does; nothing when it was not told in time.
std::optional<uint64_t> DeviceSizeWithin(int fd, std::chrono::milliseconds within = AnswerBound());

// Whether the file system holding the path answers within `within`: it is
// asked for its sizes, which a FUSE daemon is asked each time (no cache
// answers for it), so a mount whose daemon stopped does not. While a look at
// the path has hung for `within`, it does not answer.
bool MountAnswersWithin(const std::string& path, std::chrono::milliseconds within = AnswerBound());

// MountAnswersWithin for the mount a full path lies in as it is written: the
// mount table's longest mount point that begins the path, so nothing of the
// path is looked up (a link is not followed) and every path into a mount
// that does not answer is told so at once while one look at it hangs.
// Where no mount point begins it (a path that is not a full one), true.
bool PathMountAnswersWithin(const std::string& path, std::chrono::milliseconds within = AnswerBound(),
                            const std::string& mountInfo = "/proc/self/mountinfo");

}  // namespace diskarb
