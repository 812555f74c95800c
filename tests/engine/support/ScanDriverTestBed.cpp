/*
 * Builds scan drivers over a product adapter whose device manager makes disk catalogs from a
 * factory, and polls for a driver's task to end. The factories differ in their roots. One offers
 * the images alone, read once. One offers only the images returned by a callback that is asked
 * again for each catalog. One offers the system's own roots followed by the images. Images reach
 * the roots through TOLVAREC_DISK_IMAGES, which is set only while CatalogRoots::System reads it.
 */
#include "ScanDriverTestBed.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "DeviceManager/CDRDeviceManager.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

// The machine's roots, offering the images (opened as TOLVAREC_DISK_IMAGES
// would be, without leaving the variable changed).
diskarb::CatalogRoots RootsOffering(const std::vector<std::string>& images)
{
    std::string list;
    // Joins the paths with ':', so {"/t/a.img", "/t/b.img"} gives "/t/a.img:/t/b.img"; an empty
    // list sets an empty value.
    for (const std::string& image : images) list += (list.empty() ? "" : ":") + image;
    const char* saved = std::getenv("TOLVAREC_DISK_IMAGES");
    // The old value is copied before setenv because the pointer getenv returned may not stay valid
    // once the variable changes.
    const std::string previous = saved ? saved : "";
    setenv("TOLVAREC_DISK_IMAGES", list.c_str(), 1);
    diskarb::CatalogRoots roots = diskarb::CatalogRoots::System();
    // Puts the variable back, or removes it if it was absent, so later code sees the environment
    // as it was.
    if (saved)
        setenv("TOLVAREC_DISK_IMAGES", previous.c_str(), 1);
    else
        unsetenv("TOLVAREC_DISK_IMAGES");
    return roots;
}

// The roots without the machine's own disks.
diskarb::CatalogRoots ImagesOnly(diskarb::CatalogRoots roots, const CTestFolder& folder)
{
    // Points the system roots at no-... paths under the folder, which this code never creates, so
    // only roots.images can yield disks.
    roots.sysfs = folder.File("no-sys");
    roots.dev = folder.File("no-dev");
    roots.udevData = folder.File("no-udev");
    roots.mountInfo = folder.File("no-mountinfo");
    return roots;
}

std::unique_ptr<CDataRecoveryScanDriver> DriverOver(diskarb::DiskCatalogSource source)
{
    return std::make_unique<CDataRecoveryScanDriver>(new CDRProductAdapter(new CDRDeviceManager(std::move(source))));
}

}  // namespace

std::unique_ptr<CDataRecoveryScanDriver> MakeImageDriver(const CTestFolder& folder,
                                                         const std::vector<std::string>& images)
{
    // Opened once for all the driver's catalogs.
    const diskarb::CatalogRoots roots = ImagesOnly(RootsOffering(images), folder);
    return DriverOver([roots] { return std::make_shared<diskarb::CDiskCatalog>(roots); });
}

std::unique_ptr<CDataRecoveryScanDriver> MakeChangingImageDriver(const CTestFolder& folder,
                                                                 std::function<std::vector<std::string>()> offered)
{
    // Starts from default roots rather than System(), so only the images come from the
    // environment.
    const diskarb::CatalogRoots empty = ImagesOnly(diskarb::CatalogRoots(), folder);
    return DriverOver([offered, empty] {
        diskarb::CatalogRoots roots = empty;
        // offered() runs each time a catalog is made, and only the images part of the roots it
        // yields is kept.
        roots.images = RootsOffering(offered()).images;
        return std::make_shared<diskarb::CDiskCatalog>(roots);
    });
}

std::unique_ptr<CDataRecoveryScanDriver> MakeMachineImageDriver(const std::vector<std::string>& images)
{
    return DriverOver([images] { return std::make_shared<diskarb::CDiskCatalog>(RootsOffering(images)); });
}

bool PollUntil(const std::function<bool()>& reached)
{
    // 6000 tries with a 10 ms sleep give the bound of about a minute; reached is checked before
    // the first sleep, so a state already reached returns at once.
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
