/*
 * Picks the streams a file system offers for one record by comparing each stream's readable bytes
 * with the record's size. GetStream is called with an index it may advance, and the walk ends when
 * the index stops moving forward or after kMaxRequests calls. Streams that match exactly come
 * first; failing those, the closest stream is used, and failing that, in kAll mode, the stream
 * returned for index -2.
 */
#include "ProductAdapter/DRCandidateStreams.h"

#include <climits>

#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/IDRStreamDamage.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// Caps the walk, so a file system that keeps advancing the index cannot loop without end.
constexpr int kMaxRequests = 524288;
// Above this size one exact stream is written: a large file is not read twice.
constexpr unsigned long long kSingleCandidateBytes = (1ull << 30) - 1;
constexpr long long kNearBytes = 8;

long long Distance(unsigned long long recordSize, long long streamSize)
{
    // Sizes above LLONG_MAX clamp to it so the result stays signed; a positive distance means the
    // stream is shorter than the record.
    const long long size =
        recordSize > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(recordSize);
    // Both are non-negative, so the difference cannot overflow.
    return size - (streamSize < 0 ? 0 : streamSize);
}

long long Magnitude(long long d) { return d < 0 ? -d : d; }

}  // namespace

CDRRefPtr<IDRFileHandle> FileHandleOf(IDRFileSystem* fileSystem)
{
    if (!fileSystem) return CDRRefPtr<IDRFileHandle>();
    const CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(fileSystem->GetDevice());
    auto* own = dynamic_cast<IDRDevice*>(device.Get());
    return own ? CDRRefPtr<IDRFileHandle>::Adopt(own->GetFileHandle()) : CDRRefPtr<IDRFileHandle>();
}

unsigned long long DamagedBytes(IDRFileStream* stream)
{
    auto* damage = stream ? static_cast<IDRStreamDamage*>(stream->GetInterface(kIDRStreamDamageInterface)) : nullptr;
    return damage ? damage->GetDamagedBytes() : 0;
}

unsigned long long UnreadableSectors(IDRFileHandle* device)
{
    tagFILE_HANDLE_READ_INFO info{};
    return device && device->GetReadInfo(&info) == 0 ? info.unreadableSectors : 0;
}

long long ReadableBytes(IDRFileStream* stream, unsigned long long recordSize)
{
    const long long streamSize = stream ? stream->GetSize() : 0;
    if (streamSize <= 0) return 0;
    // Example: a 1000-byte record read from a 1024-byte stream gives 1000, and from a 600-byte
    // stream gives 600.
    return static_cast<unsigned long long>(streamSize) > recordSize ? static_cast<long long>(recordSize) : streamSize;
}

bool TakesClosestPlace(long long offered, long long held)
{
    // Example: offered 4 beats held 20 by the first rule, and offered 100 beats held -20 by the
    // second, but offered 100 does not beat held 20.
    if (Magnitude(offered) <= kNearBytes && Magnitude(held) > kNearBytes) return true;
    return offered > 0 && held < -kNearBytes;
}

std::vector<CDRRefPtr<IDRFileStream>> CollectCandidateStreams(IDRFileSystem* fileSystem, IDRFileInfo* record,
                                                              eCandidateMode mode)
{
    std::vector<CDRRefPtr<IDRFileStream>> exact;
    if (!fileSystem || !record) return exact;
    const unsigned long long size = record->GetFileSize();
    CDRRefPtr<IDRFileStream> closest;
    long long closestDistance = 0;
    int index = -1;
    for (int request = 0; request < kMaxRequests; ++request) {
        const int before = index;
        // Adopt takes the one reference GetStream returns; the index is compared with its value
        // before the call to see whether it moved.
        CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fileSystem->GetStream(record, index));
        if (stream) {
            const long long d = Distance(size, ReadableBytes(stream.Get(), size));
            if (d == 0) {
                exact.push_back(std::move(stream));
                if (mode == eCandidateMode::kFirstExact || size > kSingleCandidateBytes) break;
            } else if (!closest || TakesClosestPlace(d, closestDistance)) {
                closest = std::move(stream);
                closestDistance = d;
            }
        }
        // An index that did not move forward means the file system has no further stream, so
        // asking again would repeat the same answer.
        if (index <= before) break;
    }
    if (!exact.empty()) return exact;
    if (closest) {
        exact.push_back(std::move(closest));
        return exact;
    }
    if (mode == eCandidateMode::kAll) {
        int last = -2;
        CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fileSystem->GetStream(record, last));
        if (stream) exact.push_back(std::move(stream));
    }
    return exact;
}

}  // namespace NORV
