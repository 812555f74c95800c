// Read throughput of a sector stream against plain pread of the same image,
// and the cost of mapping a cluster-list read window sector by sector.
//
//   read_throughput IMAGE   reads IMAGE (run it twice for a warm page cache)
//   read_throughput         makes a temporary 1 GiB image, reads it, removes it
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchMeasure.h"
#include "Common/CDRRefPtr.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "Scaner/IDRFileHandle.h"

namespace {

using namespace NORV;

// Each request is one scanner window, so the stream and pread ask for the same sizes.
constexpr uint64_t kRequestBytes = bench::kWindowBytes;
// Written in 64 request-sized blocks (1 GiB / 16 MiB).
constexpr uint64_t kImageBytes = 1ull << 30;
constexpr int kPasses = 5;

// Pseudo-random bytes, so that nothing along the way can shortcut zeros.
std::string MakeTemporaryImage()
{
    // Falls back to /tmp when TMPDIR is unset or empty. mkstemp replaces the six X's with a unique
    // suffix and creates the file.
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/read_throughput.XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return std::string();
    std::vector<uint64_t> block(kRequestBytes / sizeof(uint64_t));
    std::mt19937_64 random(12345);
    bool ok = true;
    // ok ends the loop at the first short write. Each block is refilled from the generator, so no
    // two blocks repeat.
    for (uint64_t written = 0; ok && written < kImageBytes; written += kRequestBytes) {
        for (uint64_t& word : block) word = random();
        ok = write(fd, block.data(), kRequestBytes) == static_cast<ssize_t>(kRequestBytes);
    }
    close(fd);
    // A partly written image is removed, and the empty path tells main that no image was made.
    if (!ok) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}

// Reads the stream front to back in request-sized pieces; any nonzero Read result fails the pass.
// The last piece is shorter when size is not a multiple of the request.
bool StreamPass(IDRFileStream* stream, uint64_t size, std::vector<uint8_t>& buffer)
{
    for (uint64_t offset = 0; offset < size; offset += kRequestBytes) {
        const unsigned length = static_cast<unsigned>(std::min(kRequestBytes, size - offset));
        if (stream->Read(static_cast<long long>(offset), buffer.data(), length) != 0) return false;
    }
    return true;
}

// Creates a file handle for the image, opens it, and requires a bound real handle before setting
// the handle's size. Null when creation or binding yields nothing.
CDRRefPtr<IDRFileHandle> OpenImage(const std::string& path, uint64_t size)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path.c_str()));
    if (!handle) return nullptr;
    handle->Open();
    CDRRefPtr<IDRRealFileHandle> bound = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
    if (!bound) return nullptr;
    handle->SetSize(static_cast<long long>(size));
    return handle;
}

int ReadThroughput(const std::string& path)
{
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "cannot stat %s\n", path.c_str());
        return 1;
    }
    // Truncated to whole sectors, so pread covers exactly the size/512 sectors the stream is
    // given.
    const uint64_t size = static_cast<uint64_t>(info.st_size) / 512 * 512;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    CDRRefPtr<IDRFileHandle> handle = OpenImage(path, size);
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(CreateSectorStream(handle.Get(), 0, static_cast<long long>(size / 512), 512));
    // Both opens are checked together; the descriptor is closed when only the stream failed.
    if (fd < 0 || !stream) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        if (fd >= 0) close(fd);
        return 1;
    }
    std::vector<uint8_t> buffer(kRequestBytes);
    // One untimed pass, so every timed pass of both readers starts from a warm cache rather than
    // the first one reading the disk.
    bench::PlainReadPass(fd, size, buffer);  // warms the page cache
    // Both readers share buffer, which holds one request, the largest piece either reader asks
    // for.
    const double preadSeconds = bench::BestSeconds(kPasses, [&] { return bench::PlainReadPass(fd, size, buffer); });
    const double streamSeconds = bench::BestSeconds(kPasses, [&] { return StreamPass(stream.Get(), size, buffer); });
    close(fd);
    if (preadSeconds <= 0 || streamSeconds <= 0) {
        std::fprintf(stderr, "a read of %s failed\n", path.c_str());
        return 1;
    }
    const double mib = static_cast<double>(size) / (1 << 20);
    std::printf("image            %s (%.0f MiB, %llu-byte requests, best of %d)\n", path.c_str(), mib,
                static_cast<unsigned long long>(kRequestBytes), kPasses);
    std::printf("pread            %10.1f MiB/s\n", mib / preadSeconds);
    std::printf("sector stream    %10.1f MiB/s\n", mib / streamSeconds);
    // Above 1 when the stream is faster than pread.
    std::printf("stream / pread   %10.3f\n", preadSeconds / streamSeconds);
    return 0;
}

// A 16 MiB window of 4096 clusters of 8 sectors, every other cluster of a
// stretch (the shape of a free-cluster window), walked as a parser does:
// each sector's device offset, then the bytes left from there.
int WindowWalk()
{
    // 16 MiB / 4096 gives 4096 clusters, and at 8 sectors of 512 bytes each they fill the window
    // exactly.
    const int clusters = static_cast<int>(kRequestBytes / 4096);
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemory(clusters, static_cast<int>(kRequestBytes), 0, 1));
    unsigned long long* list = nullptr;
    if (!window || window->GetClusers(list) != clusters) return 1;
    // List values 16 apart (2048, 2064, 2080, and so on), the every-other-cluster shape described
    // above.
    for (int i = 0; i < clusters; ++i) list[i] = 2048 + static_cast<unsigned long long>(i) * 16;
    window->SetBytesPerSector(512);
    window->SetSectorsPerCluser(8);
    window->SetStartSector(0);
    const long long total = static_cast<long long>(kRequestBytes);
    long long wrong = 0;
    const double seconds = bench::BestSeconds(kPasses, [&] {
        // Every 512-byte position is mapped to its device offset, and the bytes left from there
        // must equal the rest of the window. Position 0 must give 16,777,216 and position 512 must
        // give 16,776,704.
        for (long long position = 0; position < total; position += 512) {
            const long long deviceOffset = window->GetFileOffset(static_cast<unsigned long long>(position));
            if (window->GetBufferSize(static_cast<unsigned long long>(deviceOffset)) != total - position) ++wrong;
        }
        return true;
    });
    // Any mismatch fails the run, so a wrong mapping never prints a time.
    if (wrong != 0) {
        std::fprintf(stderr, "window walk: %lld sectors mapped wrongly\n", wrong);
        return 1;
    }
    std::printf("window walk      %10.1f ns per sector (GetFileOffset + GetBufferSize, %d clusters)\n",
                seconds * 1e9 / static_cast<double>(total / 512), clusters);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [IMAGE]\n", argv[0]);
        return 2;
    }
    // Without an argument a fresh image is made and read instead.
    std::string path = argc == 2 ? argv[1] : MakeTemporaryImage();
    if (path.empty()) {
        std::fprintf(stderr, "cannot make a temporary image\n");
        return 1;
    }
    const int result = ReadThroughput(path);
    // Only the image made here is removed; a given image is kept.
    if (argc == 1) unlink(path.c_str());
    // The window walk runs only after the reads succeed, and its status then becomes the exit
    // status.
    return result != 0 ? result : WindowWalk();
}
