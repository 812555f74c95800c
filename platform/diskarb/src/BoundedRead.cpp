#include "BoundedRead.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "blockio/CallUnderWay.h"

namespace diskarb {

namespace {

struct tagPendingRead {
    std::mutex lock;
    std::condition_variable done;
    bool returned = false;
    blockio::ReadResult result;
    std::vector<uint8_t> bytes;
};

// The reads of nodes under way, by node, with the time each began. Never
// freed: a read left behind may come back while the process ends.
struct tagNodeReads {
    std::mutex lock;
    std::multimap<NodeKey, std::chrono::steady_clock::time_point> reads;
};

tagNodeReads& NodeReads()
{
    static tagNodeReads* const reads = new tagNodeReads;
    return *reads;
}

bool Hangs(const NodeKey& node, std::chrono::milliseconds within)
{
    tagNodeReads& reads = NodeReads();
    const auto before = std::chrono::steady_clock::now() - within;
    const std::lock_guard<std::mutex> hold(reads.lock);
    const auto range = reads.reads.equal_range(node);
    return std::any_of(range.first, range.second, [&](const auto& read) { return read.second <= before; });
}

}  // namespace

std::optional<blockio::ReadResult> ReadWithin(BlockRead read, void* buffer, size_t length,
                                              std::chrono::milliseconds within)
{
    auto pending = std::make_shared<tagPendingRead>();
    pending->bytes.resize(length);
    // The thread owns the read and the pending record with it: left behind,
    // it frees them whenever its read comes back.
    std::thread([pending, read = std::move(read)]() mutable {
        const blockio::ReadResult result = [&] {
            const blockio::CallUnderWay call;
            return read(pending->bytes.data(), pending->bytes.size());
        }();
        // What the read holds (its descriptor) goes before the caller is told.
        read = nullptr;
        const std::lock_guard<std::mutex> hold(pending->lock);
        pending->result = result;
        pending->returned = true;
        pending->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(pending->lock);
    if (!pending->done.wait_for(hold, within, [&] { return pending->returned; })) return std::nullopt;
    std::memcpy(buffer, pending->bytes.data(), std::min(length, pending->result.bytes));
    return pending->result;
}

std::optional<blockio::ReadResult> ReadNodeWithin(const NodeKey& node, BlockRead read, void* buffer, size_t length,
                                                  std::chrono::milliseconds within)
{
    if (Hangs(node, within)) return std::nullopt;
    tagNodeReads& reads = NodeReads();
    std::multimap<NodeKey, std::chrono::steady_clock::time_point>::iterator entry;
    {
        const std::lock_guard<std::mutex> hold(reads.lock);
        entry = reads.reads.emplace(node, std::chrono::steady_clock::now());
    }
    BlockRead kept = [read = std::move(read), entry](void* bytes, size_t count) {
        const blockio::ReadResult result = read(bytes, count);
        tagNodeReads& under = NodeReads();
        const std::lock_guard<std::mutex> hold(under.lock);
        under.reads.erase(entry);
        return result;
    };
    return ReadWithin(std::move(kept), buffer, length, within);
}

}  // namespace diskarb
