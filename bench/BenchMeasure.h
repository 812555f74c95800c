// What every benchmark measures the same way: the fastest of a few passes,
// and the plain sequential read of an image that each figure stands beside.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "blockio/BlockIo.h"

namespace bench {

// The scanner's window size; the plain read asks for as much at a time.
constexpr uint64_t kWindowBytes = 16u << 20;

// Seconds of the fastest of `passes` passes, so that a figure holds on a busy
// machine; -1 when a pass fails.
inline double BestSeconds(int passes, const std::function<bool()>& pass)
{
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!pass()) return -1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Reads the first sizeBytes of an open file front to back in window-sized requests.
inline bool PlainReadPass(int fd, uint64_t sizeBytes, std::vector<uint8_t>& buffer)
{
    buffer.resize(kWindowBytes);
    for (uint64_t offset = 0; offset < sizeBytes; offset += kWindowBytes) {
        const size_t length = static_cast<size_t>(std::min(kWindowBytes, sizeBytes - offset));
        if (blockio::ReadFully(fd, buffer.data(), length, offset).bytes != length) return false;
    }
    return true;
}

// The same from the file's path, read as a sequential read is advised.
inline bool PlainRead(const std::string& path, uint64_t sizeBytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<uint8_t> buffer;
    const bool read = PlainReadPass(fd, sizeBytes, buffer);
    close(fd);
    return read;
}

}  // namespace bench
