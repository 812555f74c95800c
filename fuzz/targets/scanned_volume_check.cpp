// The recovery's check that a volume is still the scanned one: a scanned
// volume's record (its kind and identifier from the input) against a hostile
// first sector of any length.
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "ProductAdapter/DRScannedVolumeCheck.h"

using namespace NORV;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    tagPartition_Information scanned{};
    std::vector<uint8_t> record = input.TakeBytes(sizeof(scanned.volumeGuid) + 2);
    record.resize(sizeof(scanned.volumeGuid) + 2, 0);
    // The kinds the check knows, plus their range codes and one it does not.
    static const int64_t kKinds[] = {7, 12, 253, 687, 263, 268, 509, 254};
    scanned.fileSystemType = kKinds[record[0] % (sizeof(kKinds) / sizeof(kKinds[0]))];
    std::memcpy(scanned.volumeGuid, record.data() + 2, sizeof(scanned.volumeGuid));
    const std::vector<uint8_t> head = input.TakeRest();
    BootIdentityChange(head.empty() ? nullptr : head.data(), head.size(), scanned);
    return 0;
}
