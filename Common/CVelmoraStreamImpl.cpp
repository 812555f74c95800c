/*
 * Derives position and size from the one Seek a subclass provides, and copies from another stream
 * by alternating reads and writes through one buffer.
 */
#include "CVelmoraStreamImpl.h"

#include <algorithm>
#include <vector>

namespace VelmoraBased {

namespace {

// Largest piece one copy step moves (60 KiB); the buffer is the smaller of this and the count, so
// a 100-byte copy allocates 100 bytes.
constexpr long long kCopyBlockBytes = 61440;

}  // namespace

long long CVelmoraStreamImpl::GetPosition() { return Seek(0, kVelmoraSeekCurrent); }

long long CVelmoraStreamImpl::SetPosition(long long position) { return Seek(position, kVelmoraSeekBegin); }

long long CVelmoraStreamImpl::GetSize()
{
    // Size is the offset of the end; the saved position is sought back so GetSize leaves the
    // stream where it was.
    const long long position = Seek(0, kVelmoraSeekCurrent);
    const long long size = Seek(0, kVelmoraSeekEnd);
    Seek(position, kVelmoraSeekBegin);
    return size;
}

bool CVelmoraStreamImpl::SetSize(long long /*size*/) { return false; }

long long CVelmoraStreamImpl::CopyFrom(IVelmoraStream* source, long long count)
{
    if (source == nullptr || count < 0) return -1;
    // A count of 0 means the whole source: it is rewound and its full size copied, and an empty
    // source copies 0 bytes. Other counts read from the source's present position.
    if (count == 0) {
        source->SetPosition(0);
        count = source->GetSize();
        if (count < 1) return 0;
    }
    std::vector<char> block(static_cast<size_t>(std::min(count, kCopyBlockBytes)));
    for (long long left = count; left > 0;) {
        // A count of 100000 moves in pieces of 61440 and then 38560 bytes.
        const unsigned want = static_cast<unsigned>(std::min(left, kCopyBlockBytes));
        // A source that ends early or a destination that takes less is a failed copy.
        if (source->Read(block.data(), want) != static_cast<int>(want)) return -1;
        if (Write(block.data(), want) != static_cast<int>(want)) return -1;
        left -= want;
    }
    return count;
}

}  // namespace VelmoraBased
