// Device sectors given as a hostile run list (range form or runs).
#include "FuzzDevice.h"
#include "StreamPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    std::vector<NORV::tagSECTOR_OR_CLUSER_NODE> runs(input.TakeBelow(17));
    for (auto& run : runs) run = {input.TakeU64(), input.TakeU64()};
    CStreamPlan plan(input);
    auto device = MakeFuzzDevice(input.TakeRest());
    plan.Run(NORV::CreateSectorStreamEx(device.Get(), runs.data(), static_cast<long long>(runs.size())));
    return 0;
}
