// Cost of the parser registry's tag look-up per sector, as the deep scan
// asks it at every sector of a window, over 1 GiB of random bytes and of
// zeros, against a plain pass that reads each sector's bytes. One buffer is
// walked again and again to make up the 1 GiB: a 16 MiB window, as the scan
// reads, whose sectors come from memory, and a 1 MiB one that stays in the
// cache, which leaves the look-up's own cost.
//
//   tag_lookup
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchMeasure.h"
#include "Common/CDRRefPtr.h"
#include "FileParser/CDRFileParserMgr.h"
#include "ParserTagRows.h"

namespace {

using namespace NORV;

constexpr uint64_t kTotalBytes = 1ull << 30;
constexpr int kScanWindowBytes = 16 << 20;
constexpr int kCachedWindowBytes = 1 << 20;
constexpr int kSectorBytes = 512;
constexpr int kMaxMatches = 256;  // what the scanner asks for
constexpr int kPasses = 3;

IDRFileParser* NoParser(void*) { return nullptr; }

// Every sector of the window asked as the scanner asks: from the sector to the window's end.
uint64_t LookUpPass(IDRFileParserMgr& registry, const uint8_t* window, int windowBytes)
{
    FileParserCreateFunc creates[kMaxMatches];
    unsigned long long types[kMaxMatches];
    unsigned long long codes[kMaxMatches];
    uint64_t matches = 0;
    for (uint64_t done = 0; done < kTotalBytes; done += static_cast<uint64_t>(windowBytes)) {
        for (int at = 0; at < windowBytes; at += kSectorBytes) {
            matches += static_cast<uint64_t>(
                registry.GetAllParserFileType(window + at, windowBytes - at, creates, types, codes, kMaxMatches));
        }
    }
    return matches;
}

// The plain read: every 64-bit word of every sector.
uint64_t ReadPass(const uint8_t* window, int windowBytes)
{
    uint64_t sum = 0;
    for (uint64_t done = 0; done < kTotalBytes; done += static_cast<uint64_t>(windowBytes)) {
        const uint64_t* words = reinterpret_cast<const uint64_t*>(window);
        for (size_t i = 0; i < static_cast<size_t>(windowBytes) / sizeof(uint64_t); ++i) sum += words[i];
    }
    return sum;
}

void Measure(const char* what, IDRFileParserMgr& registry, const std::vector<uint8_t>& bytes)
{
    const double sectors = static_cast<double>(kTotalBytes / kSectorBytes);
    for (int windowBytes : {kScanWindowBytes, kCachedWindowBytes}) {
        volatile uint64_t sink = 0;
        const double lookUp = bench::BestSeconds(kPasses, [&] {
            sink = sink + LookUpPass(registry, bytes.data(), windowBytes);
            return true;
        });
        const double read = bench::BestSeconds(kPasses, [&] {
            sink = sink + ReadPass(bytes.data(), windowBytes);
            return true;
        });
        std::printf("%-6s %2d MiB window: look-up %6.2f ns/sector, plain read %6.2f ns/sector, ratio %.2f\n", what,
                    windowBytes >> 20, lookUp * 1e9 / sectors, read * 1e9 / sectors, lookUp / read);
    }
}

}  // namespace

int main()
{
    // Through the interface, as the scanner calls it.
    CDRRefPtr<IDRFileParserMgr> registry = CDRRefPtr<IDRFileParserMgr>::Adopt(new CDRFileParserMgr());
    RegisterParserTagRows(*registry, NoParser);
    std::vector<uint8_t> window(kScanWindowBytes);
    std::mt19937_64 random(12345);
    for (size_t i = 0; i < window.size(); i += sizeof(uint64_t)) {
        const uint64_t word = random();
        std::copy_n(reinterpret_cast<const uint8_t*>(&word), sizeof(word), window.data() + i);
    }
    std::printf("1 GiB in %d-byte sectors, %zu registered rows\n", kSectorBytes, ParserTagRows().count);
    Measure("random", *registry, window);
    std::fill(window.begin(), window.end(), 0);
    Measure("zeros", *registry, window);
    return 0;
}
