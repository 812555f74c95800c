// The input as a disk-image file offered to the catalog on a machine with no
// disks of its own: the image and each of its slices described.
#include "FuzzFile.h"
#include "diskarb/DiskCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzFile image(data, size, "disk.img");
    diskarb::CatalogRoots roots;
    roots.sysfs = roots.dev = roots.udevData = roots.mountInfo = image.Beside("none");
    roots.images = diskarb::OpenDiskImages({image.Path()});
    diskarb::CDiskCatalog catalog(roots);
    for (const std::string& disk : catalog.ListWholeDisks()) {
        catalog.Describe(disk);
        for (const diskarb::DiskDescription& slice : catalog.DescribeSlices(disk, 128)) catalog.Describe(slice.bsdName);
    }
    return 0;
}
