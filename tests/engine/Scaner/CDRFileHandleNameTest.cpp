// The log names a disk by the node the user knows beside the system's own
// disk name: "/dev/disk0" alone says nothing of which image or device went.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FakeDiskCatalog.h"
#include "Scaner/CDRFileHandle.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

constexpr size_t kImageBytes = 0x100000;  // 1 MiB

// What the process's log, written to `log`, holds of what `act` logged.
std::string LoggedWhile(const std::string& log, const std::function<void()>& act)
{
    if (!GetTarskLogger()->Open(log.c_str(), 0)) return std::string();
    GetTarskLogger()->SetLevel(0, 1);
    act();
    GetTarskLogger()->Close();
    const std::vector<uint8_t> bytes = ReadFileBytes(log, 0, 4096);
    return std::string(bytes.begin(), bytes.end());
}

TEST(FileHandleName, ADiskThatStoppedAnsweringIsLoggedWithItsNode)
{
    CTestFolder dir;
    const std::string image = dir.File("twin.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, std::vector<uint8_t>(kImageBytes, 0x5A)));
    std::shared_ptr<CFakeDiskCatalog> catalog = CFakeDiskCatalog::Make({image});
    const std::string name = catalog->DiskNameOf(image);
    ASSERT_EQ(name, "/dev/disk0");
    CDRRefPtr<IDRFileHandle> handle =
        CDRRefPtr<IDRFileHandle>::Adopt(new CDRFileHandle(name.c_str(), catalog->Source()));
    ASSERT_EQ(handle->Open(), 0);
    handle->SetSize(static_cast<long long>(kImageBytes));
    std::vector<uint8_t> buffer(512);
    ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512) << "a sector read well first";
    const auto failing = CDRRefPtr<IDRRealFileHandle>::Adopt(new CFailingReadHolder(
        ::open(image.c_str(), O_RDONLY | O_CLOEXEC), EIO, 0, CFailingReadHolder::eProbe::kFails));
    ASSERT_EQ(handle->SetHandle(failing.Get(), nullptr, 0), 0);

    const std::string text = LoggedWhile(dir.File("recovery.log"), [&] {
        for (long long at : {4096, 8192}) EXPECT_EQ(handle->Read(at, buffer.data(), 512), -1);
    });
    ASSERT_TRUE(handle->IsSourceGone());
    EXPECT_NE(text.find("/dev/disk0 (" + image + ") stopped answering"), std::string::npos) << text;
}

}  // namespace
