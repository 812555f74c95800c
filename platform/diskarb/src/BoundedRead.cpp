#include "BoundedRead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blockio/BoundedCall.h"
#include "blockio/CallUnderWay.h"

namespace diskarb {

namespace {

struct tagRead {
    blockio::ReadResult result;
    std::vector<uint8_t> bytes;
};

}  // namespace

// The read runs into a buffer of its thread's, which owns it with the read:
// left behind, it frees both whenever its read comes back.
std::optional<blockio::ReadResult> ReadNodeWithin(const NodeKey& node, BlockRead read, void* buffer, size_t length,
                                                  std::chrono::milliseconds within)
{
    const std::string key = "node " + std::to_string(node.first) + ":" + std::to_string(node.second);
    const blockio::BoundedCall reading(key, "disk-read");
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

}  // namespace diskarb
