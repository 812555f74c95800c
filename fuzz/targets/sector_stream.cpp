// A range of device sectors with hostile start, count and sector size.
#include "FuzzDevice.h"
#include "StreamPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    long long startSector = static_cast<long long>(input.TakeU64());
    long long sectorCount = static_cast<long long>(input.TakeU64());
    int bytesPerSector = static_cast<int>(input.TakeU32());
    CStreamPlan plan(input);
    auto device = MakeFuzzDevice(input.TakeRest());
    plan.Run(NORV::CreateSectorStream(device.Get(), startSector, sectorCount, bytesPerSector));
    return 0;
}
