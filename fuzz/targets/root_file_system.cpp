// A file system rebuilt from a result tree's root record, as the data manager
// does before reading a found file: the record's custom data (type, first
// sector and a piece of the boot image) and size come from a saved record or
// a scan, the volume's bytes from the device.
#include <cstdint>
#include <vector>

#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"
#include "VolumeReads.h"

using namespace NORV;

namespace {

// The types the registry knows, so most inputs reach a file system's checks.
constexpr uint64_t kTypes[] = {kFileSystemNtfs,      kFileSystemFat32,      kFileSystemExfat,
                               kFileSystemApfs,      kFileSystemRawRange,   kFileSystemUnknown,
                               kFileSystemNtfsRange, kFileSystemFat32Range, kFileSystemExfatRange};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const uint8_t typeChoice = input.TakeByte();
    const unsigned long long fileSize = input.TakeU64();
    const unsigned long long offset = input.TakeU64();
    std::vector<uint8_t> custom = input.TakeBytes(input.TakeBelow(4096));
    // Past the known types the custom data's own type stands.
    if (typeChoice < sizeof(kTypes) / sizeof(kTypes[0]) && custom.size() >= 8) {
        for (int i = 0; i < 8; ++i)
            custom[static_cast<size_t>(i)] = static_cast<uint8_t>(kTypes[typeChoice] >> (8 * i));
    }
    auto device = MakeFuzzVolume(input.TakeRest());

    auto root = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(0));
    root->SetFileSize(fileSize);
    root->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    auto registry = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    auto fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(registry->GetFileSystem(device.Get(), root.Get()));
    if (fileSystem) {
        int selector = -1;
        ReadStreamBounded(fileSystem->GetStream(root.Get(), selector));
        ReadShareMemory(fileSystem->GetShareMemory(offset, 64 << 10, 1));
    }
    // The registry keeps what it rebuilt per device: let it go with the device.
    registry->ForgetFileSystems(device.Get());
    return 0;
}
