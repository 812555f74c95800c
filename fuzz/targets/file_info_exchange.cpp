// A file record set from stored bytes: the 64-byte exchange form, a name and
// custom data, then read back and filed in a data manager.
#include <string>

#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FuzzInput.h"
#include "MemoryDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace NORV;
    CFuzzInput input(data, size);
    // The first byte picks the record's type.
    auto record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(input.TakeByte()));
    std::vector<uint8_t> exchange = input.TakeBytes(64);
    // A short input is padded with zeros to the full 64-byte exchange form.
    exchange.resize(64);
    record->SetFileInfo(exchange.data(), static_cast<int>(exchange.size()));
    record->SetFileNameCodeType(input.TakeByte() & 1);
    // One byte gives the custom data length, so at most 255 bytes.
    std::vector<uint8_t> custom = input.TakeBytes(input.TakeByte());
    record->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    std::vector<uint8_t> name = input.TakeRest();
    // The name is null-terminated, and the terminator is counted in its length.
    name.push_back(0);
    record->SetFileName(name.data(), static_cast<int>(name.size()));

    // One buffer serves all three reads back: 64 bytes, four per name byte, and 8 more.
    std::vector<uint8_t> out(64 + 4 * name.size() + 8);
    record->GetFileInfo(out.data(), static_cast<int>(out.size()));
    record->GetFileName(out.data(), static_cast<int>(out.size()));
    record->GetCustomData(out.data(), static_cast<int>(out.size()));
    auto manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(MakeMemoryDevice({}).Get()));
    // The record is filed at the top level and read back by the id Insert returns.
    long long id = manager->Insert(kDataManagerTopLevel, record.Get());
    auto filed = CDRRefPtr<IDRFileInfo>::Adopt(manager->GetFileInfo(id));
    if (filed) filed->GetFileName(out.data(), static_cast<int>(out.size()));
    manager->GetChildFileCount(kDataManagerTopLevel, true);
    return 0;
}
