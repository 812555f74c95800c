// Clusters given as a hostile list of first sectors, with a hostile cluster size.
#include "FuzzDevice.h"
#include "StreamPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    int sectorsPerCluser = static_cast<int>(input.TakeU32());
    std::vector<unsigned long long> clusers(input.TakeBelow(65));
    for (auto& clusterSector : clusers) clusterSector = input.TakeU64();
    CStreamPlan plan(input);
    auto device = MakeFuzzDevice(input.TakeRest());
    plan.Run(NORV::CreateCluserIndexStream(device.Get(), clusers.data(), static_cast<long long>(clusers.size()),
                                           sectorsPerCluser));
    return 0;
}
