#include "ProductAdapter/DRBlockCopy.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "ProductAdapter/CDRRecoveryDestination.h"

namespace NORV {

eBlockCopy CopyBlocks(int fd, unsigned long long size, unsigned long long block, const tagBlockCopySteps& steps,
                      std::vector<unsigned char>& buffer, unsigned long long& copied)
{
    // A block is read in one call, whose length is 32 bits.
    const unsigned long long step = std::clamp<unsigned long long>(block, 1, std::numeric_limits<unsigned int>::max());
    const unsigned long long needed = std::min(step, size);
    if (buffer.size() < needed) buffer.resize(static_cast<size_t>(needed));
    copied = 0;
    while (copied < size) {
        if (steps.goOn && !steps.goOn(copied)) return eBlockCopy::kStopped;
        const unsigned int length = static_cast<unsigned int>(std::min(size - copied, step));
        if (!steps.read(copied, buffer.data(), length)) return eBlockCopy::kReadFailed;
        if (!WriteAll(fd, buffer.data(), length))
            return DestinationFull(errno) ? eBlockCopy::kDestinationFull : eBlockCopy::kWriteFailed;
        copied += length;
        if (steps.written) steps.written(length);
    }
    return eBlockCopy::kDone;
}

}  // namespace NORV
