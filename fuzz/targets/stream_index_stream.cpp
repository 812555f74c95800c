// Pieces of an attribute joined into one stream: memory bytes, zeros, device
// sectors or missing pieces, each with hostile sizes.
#include "FuzzDevice.h"
#include "StreamPlan.h"

namespace {

// Picks a piece kind from the next byte modulo 4: 0 copies up to 255 input bytes, 1 is a zero run
// of any 64-bit length, 2 is a sector range at 512 bytes a sector, and 3 gives a null piece for
// the joined stream to meet.
NORV::IDRFileStream* MakePiece(CFuzzInput& input, NORV::IDRUnknown* device)
{
    switch (input.TakeByte() % 4) {
    case 0: {
        std::vector<uint8_t> bytes = input.TakeBytes(input.TakeByte());
        return NORV::CreateBufferIndexStream(bytes.data(), static_cast<long long>(bytes.size()));
    }
    case 1: return NORV::CreateZeroStream(static_cast<long long>(input.TakeU64()));
    case 2: {
        long long start = static_cast<long long>(input.TakeU64());
        return NORV::CreateSectorStream(device, start, static_cast<long long>(input.TakeU64()), 512);
    }
    default: return nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    // The pieces read from their own slice of at most 255 bytes, so the plan and device bytes
    // start at the same place whatever the pieces use.
    std::vector<uint8_t> pieceBytes = input.TakeBytes(input.TakeByte());
    CStreamPlan plan(input);
    auto device = MakeFuzzDevice(input.TakeRest());
    CFuzzInput pieceInput(pieceBytes.data(), pieceBytes.size());
    // At most 8 nodes, each pairing one byte as its number with a piece.
    std::vector<NORV::tagSTREAM_NODE> nodes(pieceInput.TakeBelow(9));
    for (auto& node : nodes) node = {static_cast<int32_t>(pieceInput.TakeByte()), MakePiece(pieceInput, device.Get())};
    plan.Run(NORV::CreateStreamIndexStream(nodes.data(), static_cast<int>(nodes.size())));
    return 0;
}
