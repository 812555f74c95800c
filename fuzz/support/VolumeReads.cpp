/*
 * Drains what a file system hands a scan, either a stream or a shared-memory window, taking over
 * each reference and touching the bytes so that sanitizers see any bad buffer. Stream reads stop
 * at 1 MiB or at the first failing read.
 */
#include "VolumeReads.h"

#include <algorithm>
#include <vector>

#include "Common/CDRRefPtr.h"

namespace {

constexpr long long kMaxStreamBytes = 1 << 20;
constexpr unsigned int kPieceBytes = 64 * 1024;

}  // namespace

void ReadStreamBounded(NORV::IDRFileStream* raw)
{
    NORV::CDRRefPtr<NORV::IDRFileStream> stream = NORV::CDRRefPtr<NORV::IDRFileStream>::Adopt(raw);
    if (!stream) return;
    const long long end = std::min(stream->GetSize(), kMaxStreamBytes);
    std::vector<uint8_t> piece(kPieceBytes);
    for (long long at = 0; at < end; at += kPieceBytes) {
        // The last piece is shortened, so a 100000-byte stream reads 65536 bytes and then 34464.
        const unsigned int length = static_cast<unsigned int>(std::min<long long>(kPieceBytes, end - at));
        // Any nonzero return ends the reads, so a failing stream is not tried again piece by
        // piece.
        if (stream->Read(at, piece.data(), length) != 0) return;
    }
}

void ReadShareMemory(NORV::IDRShareMemory* raw)
{
    NORV::CDRRefPtr<NORV::IDRShareMemory> window = NORV::CDRRefPtr<NORV::IDRShareMemory>::Adopt(raw);
    if (!window) return;
    void* buffer = nullptr;
    const int length = window->GetBuffer(buffer);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    unsigned sum = 0;
    // The first byte of each sector and the last one: what it lends lies in its buffer.
    for (int i = 0; bytes && i < length; i += 512) sum += bytes[i];
    // The last byte is added as well, since the 512-byte stride reaches it only when length is one
    // more than a multiple of 512.
    if (bytes && length > 0) sum += bytes[length - 1];
    unsigned long long* clusters = nullptr;
    const int count = window->GetClusers(clusters);
    for (int i = 0; clusters && i < count; ++i) sum += static_cast<unsigned>(clusters[i]);
    // The volatile store keeps the reads from being optimized away.
    volatile unsigned keep = sum;
    (void)keep;
}
