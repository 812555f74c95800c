#include "StreamPlan.h"

#include "Common/CDRRefPtr.h"

namespace {

constexpr int kSteps = 8;
// Enough to cross many sectors, runs and clusters of the small devices the
// inputs hold; larger amounts would only slow the fuzzer down.
constexpr uint32_t kMaxReadBytes = 256 * 1024;
constexpr uint32_t kMaxWindowBytes = 4 * 1024 * 1024;
constexpr uint32_t kReleaseRange = 1024;

enum eStepKind { kRead, kResizeWindow, kSetSize, kGetSector, kStepKinds };

// Half the steps aim inside the stream (and just past it), the others anywhere.
long long Position(uint8_t kind, uint64_t raw, long long size)
{
    if ((kind & 0x80) != 0 || size < 0) return static_cast<long long>(raw);
    return static_cast<long long>(raw % (static_cast<uint64_t>(size) + 2));
}

}  // namespace

CStreamPlan::CStreamPlan(CFuzzInput& input)
{
    for (int i = 0; i < kSteps; ++i) {
        uint8_t kind = input.TakeByte();
        uint64_t position = input.TakeU64();
        m_steps.push_back({kind, position, input.TakeU32()});
    }
}

void CStreamPlan::Run(NORV::IDRFileStream* raw) const
{
    NORV::CDRRefPtr<NORV::IDRFileStream> stream = NORV::CDRRefPtr<NORV::IDRFileStream>::Adopt(raw);
    if (!stream) return;
    std::vector<uint8_t> buffer;
    for (const Step& step : m_steps) {
        long long position = Position(step.kind, step.position, stream->GetSize());
        switch ((step.kind & 0x7F) % kStepKinds) {
        case kRead:
            buffer.assign(step.amount % (kMaxReadBytes + 1), 0);
            stream->Read(position, buffer.data(), static_cast<unsigned int>(buffer.size()));
            break;
        case kResizeWindow:
            // Zero and below release the window.
            stream->SetTmpBufferSize(static_cast<int>(step.amount % (kMaxWindowBytes + kReleaseRange)) -
                                     static_cast<int>(kReleaseRange));
            break;
        case kSetSize: stream->SetSize(position); break;
        case kGetSector: stream->GetSector(position); break;
        }
    }
}
