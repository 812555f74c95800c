#include "ProductAdapter/DRBlockCopy.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "ProductAdapter/CDRRecoveryDestination.h"

namespace NORV {

namespace {

void Note(const unsigned char* bytes, unsigned int length, tagCopiedBytes& copied)
{
    if (copied.head.size() < copied.headBytes) {
        const size_t take = std::min<size_t>(copied.headBytes - copied.head.size(), length);
        copied.head.insert(copied.head.end(), bytes, bytes + take);
    }
    // Only a copy that is all zeros so far is looked at again.
    if (copied.allZero) copied.allZero = std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; });
    copied.count += length;
}

// Writes one block with the steps' rights, to their destination; errno
// tells why it failed, as taking the rights back may change it.
bool WriteBlock(int fd, const unsigned char* bytes, size_t length, const tagBlockCopySteps& steps)
{
    int error = EPERM;
    bool written = false;
    {
        const BaseCore::CFileRightsScope scope(steps.rights);
        if (scope.Held()) {
            written = WriteAll(fd, bytes, length, steps.destination, steps.leftBehind);
            error = errno;
        }
    }
    errno = error;
    return written;
}

}  // namespace

eBlockCopy CopyBlocks(int fd, unsigned long long size, unsigned long long block, const tagBlockCopySteps& steps,
                      std::vector<unsigned char>& buffer, tagCopiedBytes& copied)
{
    // A block is read in one call, whose length is 32 bits.
    const unsigned long long step = std::clamp<unsigned long long>(block, 1, std::numeric_limits<unsigned int>::max());
    const unsigned long long needed = std::min(step, size);
    if (buffer.size() < needed) buffer.resize(static_cast<size_t>(needed));
    copied.count = 0;
    copied.head.clear();
    copied.allZero = true;
    while (copied.count < size) {
        if (steps.goOn && !steps.goOn(copied.count)) return eBlockCopy::kStopped;
        const unsigned int length = static_cast<unsigned int>(std::min(size - copied.count, step));
        if (!steps.read(copied.count, buffer.data(), length)) return eBlockCopy::kReadFailed;
        if (!WriteBlock(fd, buffer.data(), length, steps))
            return DestinationFull(errno) ? eBlockCopy::kDestinationFull : eBlockCopy::kWriteFailed;
        Note(buffer.data(), length, copied);
        if (steps.written) steps.written(length);
    }
    return eBlockCopy::kDone;
}

}  // namespace NORV
