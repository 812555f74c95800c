#include "BoundedRead.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BoundedCall.h"
#include "blockio/BoundedCall.h"
#include "blockio/CallUnderWay.h"

namespace diskarb {

namespace {

struct tagRead {
    blockio::ReadResult result;
    std::vector<uint8_t> bytes;
};

std::string KeyOf(const NodeKey& node)
{
    return "node " + std::to_string(node.first) + ":" + std::to_string(node.second);
}

}  // namespace

// The read runs into a buffer of its thread's, which owns it with the read:
// left behind, it frees both whenever its read comes back.
std::optional<blockio::ReadResult> ReadNodeWithin(const NodeKey& node, BlockRead read, void* buffer, size_t length,
                                                  std::chrono::milliseconds within)
{
    const blockio::BoundedCall reading(KeyOf(node), "disk-read");
    const std::optional<tagRead> done = reading.Find<tagRead>(
        [read = std::move(read), length] {
            tagRead into;
            into.bytes.resize(length);
            const blockio::CallUnderWay call;
            into.result = read(into.bytes.data(), into.bytes.size());
            return std::optional<tagRead>(std::move(into));
        },
        within);
    if (!done) return std::nullopt;
    std::memcpy(buffer, done->bytes.data(), std::min(length, done->result.bytes));
    return done->result;
}

std::optional<blockio::OpenedNode> OpenNodeWithin(const std::string& path, dev_t device, unsigned acceptedKinds,
                                                  std::chrono::milliseconds within)
{
    return CallWithin<blockio::OpenedNode>(
        // Apart from the reads: a disk whose reads hang still opens, and a
        // scan of it started then ends told as not whole.
        "open " + KeyOf({device, 0}), within,
        [path, acceptedKinds] {
            return std::optional<blockio::OpenedNode>(blockio::OpenForReading(path, acceptedKinds));
        },
        [](blockio::OpenedNode& late) {
            if (late.fd >= 0) ::close(late.fd);
        });
}

}  // namespace diskarb
