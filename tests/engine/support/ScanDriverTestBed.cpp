#include "ScanDriverTestBed.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "DeviceManager/CDRDeviceManager.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

std::unique_ptr<CDataRecoveryScanDriver> MakeImageDriver(const CTestFolder& folder,
                                                         const std::vector<std::string>& images)
{
    std::string list;
    for (const std::string& image : images) list += (list.empty() ? "" : ":") + image;
    const char* saved = std::getenv("TOLVAREC_DISK_IMAGES");
    const std::string previous = saved ? saved : "";
    setenv("TOLVAREC_DISK_IMAGES", list.c_str(), 1);
    diskarb::CatalogRoots roots = diskarb::CatalogRoots::System();
    if (saved)
        setenv("TOLVAREC_DISK_IMAGES", previous.c_str(), 1);
    else
        unsetenv("TOLVAREC_DISK_IMAGES");
    roots.sysfs = folder.File("no-sys");
    roots.dev = folder.File("no-dev");
    roots.udevData = folder.File("no-udev");
    roots.mountInfo = folder.File("no-mountinfo");
    const auto source = [roots] { return std::make_shared<diskarb::CDiskCatalog>(roots); };
    return std::make_unique<CDataRecoveryScanDriver>(new CDRProductAdapter(new CDRDeviceManager(source)));
}

bool PollUntil(const std::function<bool()>& reached)
{
    for (int i = 0; i < 6000; ++i) {
        if (reached()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool WaitForTaskEnd(IDataRecoveryScanDriver& driver, E_THREAD_TYPE kind)
{
    return PollUntil([&] { return driver.GetTaskState(kind) == kThreadStateNotRunning; });
}
