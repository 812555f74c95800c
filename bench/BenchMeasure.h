// What every benchmark measures the same way: the fastest of a few passes,
// and the plain sequential read of an image that each figure stands beside.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "blockio/BlockIo.h"

namespace bench {

// The scanner's window size; the plain read asks for as much at a time.
constexpr uint64_t kWindowBytes = 16u << 20;

// Processor seconds (user and system, all threads) the process has used so far.
inline double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The least wall-clock and the least processor seconds over a few passes.
// Processor time holds better on a busy machine: other programs stretch a
// pass's wall-clock time, not the work it does.
struct tagPassTimes {
    double wall = -1;
    double processor = -1;
};

// Both times of the fastest of `passes` passes; -1 each when a pass fails.
inline tagPassTimes BestTimes(int passes, const std::function<bool()>& pass)
{
    tagPassTimes best{1e30, 1e30};
    for (int i = 0; i < passes; ++i) {
        const double processorStart = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!pass()) return {};
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best.wall = std::min(best.wall, took.count());
        best.processor = std::min(best.processor, ProcessorSeconds() - processorStart);
    }
    return best;
}

// Seconds of the fastest of `passes` passes, so that a figure holds on a busy
// machine; -1 when a pass fails.
inline double BestSeconds(int passes, const std::function<bool()>& pass) { return BestTimes(passes, pass).wall; }

// Bytes of an image file or block device (asked of the device: a block
// device's stat size is 0); 0 when it cannot be opened or told.
inline uint64_t SourceBytes(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const std::optional<uint64_t> bytes = blockio::DeviceSize(fd);
    close(fd);
    return bytes.value_or(0);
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

// Drops what the page cache holds of the file, so that the next read of it
// goes to the disk; false when the file cannot be opened.
inline bool DropCachedPages(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool dropped = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return dropped;
}

// Both times of the fastest of `passes` passes over the file, each past the
// page cache (its pages dropped first, outside the time); -1 each when one
// fails.
inline tagPassTimes BestUncachedTimes(const std::string& path, int passes, const std::function<bool()>& pass)
{
    tagPassTimes best{1e30, 1e30};
    for (int i = 0; i < passes; ++i) {
        if (!DropCachedPages(path)) return {};
        const tagPassTimes times = BestTimes(1, pass);
        if (times.wall < 0) return {};
        best.wall = std::min(best.wall, times.wall);
        best.processor = std::min(best.processor, times.processor);
    }
    return best;
}

// Seconds of the fastest of `passes` plain reads of the file, each read past
// the page cache; -1 when one fails.
inline double BestUncachedReadSeconds(const std::string& path, uint64_t sizeBytes, int passes)
{
    return BestUncachedTimes(path, passes, [&] { return PlainRead(path, sizeBytes); }).wall;
}

// The middle of a few figures (the upper one of the two middles of an even count).
inline double Median(std::vector<double> figures)
{
    if (figures.empty()) return 0;
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

}  // namespace bench
