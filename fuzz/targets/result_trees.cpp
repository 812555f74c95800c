// File records as a damaged disk leaves them (any names, types, sizes and
// deleted marks, folders nested as the input says) built into the three
// result trees by a rebuild, then every folder of every tree listed and all
// records freed.
#include <string>
#include <vector>

#include "AdapterTestBed.h"
#include "FakeAdapterScanning.h"
#include "FuzzFile.h"
#include "FuzzInput.h"
#include "ProductAdapter/DRFolderListing.h"
#include "productadaptermac/DREngineWiring.h"

using namespace NORV;

namespace {

constexpr uint64_t kMaxRecords = 400;
constexpr uint64_t kMaxNameBytes = 700;

// Every scan starts on the same small raw image; the data is the input's.
IDRDevice* ScanDevice()
{
    static const std::vector<uint8_t> zeros(64 * 1024, 0);
    static CFuzzFile image(zeros.data(), zeros.size(), "disk.img");
    static CDRRefPtr<IDRDevice> device = OpenImageDevice(image.Path());
    return device.Get();
}

void FillStore(CFuzzInput& input, CHandFilledStore& store)
{
    std::vector<long long> ids{store.Add(-1, kDRFileTypeDevice, "disk")};
    const uint64_t records = input.TakeBelow(kMaxRecords);
    for (uint64_t i = 0; i < records && input.Remaining() > 0; ++i) {
        const long long parent = ids[input.TakeBelow(ids.size())];
        const int type = input.TakeByte() & 0x7F;
        const unsigned long long size = input.TakeU64();
        const bool deleted = input.TakeByte() & 1;
        const std::vector<uint8_t> name = input.TakeBytes(input.TakeBelow(kMaxNameBytes));
        const long long id = store.Add(parent, type, std::string(name.begin(), name.end()), size, deleted);
        if (id >= 0) ids.push_back(id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool wired = (InstallEngine(), true);
    (void)wired;
    IDRDevice* device = ScanDevice();
    if (!device) return 0;
    CFuzzInput input(data, size);
    const bool cleared = input.TakeByte() & 1;
    const int rowLayout = input.TakeByte() & 1;
    CHandFilledStore store;
    FillStore(input, store);

    CFakeAdapterScanning scanning;
    scanning.nextData = store.store;
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    if (cleared) adapter->ClearScan();
    tagRecordingViews views;
    if (StartTestScan(*adapter, device, views) && WaitForRebuild(*adapter)) {
        for (CRecordingTreeCtrl* tree : {&views.pathTree, &views.deletedTree, &views.fileTypeTree}) {
            for (CRecordingTreeCtrl::Item* item : tree->Subtree())
                ShowTreeChild(item, tree->GetTreeType(), views.Info(), rowLayout, adapter.Get());
        }
    }
    FreeViewRecords(*adapter, views);
    return 0;
}
