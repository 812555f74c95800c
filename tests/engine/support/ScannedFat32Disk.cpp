/*
 * Makes a FAT32 volume, fills it with mtools from files written into the test folder, deletes one
 * of them, and wraps the volume into a partitioned disk image. Make must succeed before
 * MakeAdapter, which offers the stored disk path to an adapter as its only disk.
 */
#include "ScannedFat32Disk.h"

#include <vector>

#include "DiskImageTools.h"
#include "ImageDiskScan.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

}  // namespace

bool CScannedFat32Disk::Make(CTestFolder& folder)
{
    m_disk = folder.File("disk.img");
    const std::string volume = folder.File("fat32.img");
    if (!MakeFat32Image(volume, 40 * kMiB, 512, 1)) return false;
    const std::string a = folder.Write("a.jpg", PatternFiller(3000, 'a'));
    const std::string b = folder.Write("b.jpg", PatternFiller(5000, 'b'));
    const std::string notes = folder.Write("notes.txt", PatternFiller(700, 'n'));
    const std::string old = folder.Write("old.txt", PatternFiller(900, 'o'));
    folder.MakeFolder("many");
    std::vector<std::string> many;
    for (int i = 0; i < kManyFiles; ++i) {
        // Two digits come from i, so i = 7 gives many/f07.txt and i = 39 gives many/f39.txt.
        const std::string name = std::string("many/f") + char('0' + i / 10) + char('0' + i % 10) + ".txt";
        many.push_back(folder.Write(name, PatternFiller(100 + static_cast<size_t>(i), 'm')));
    }
    // The last mcopy argument is the destination folder, after all the source files.
    many.push_back("::Many");
    return RunMtool("mmd", volume, {"::DCIM", "::Docs", "::Many"}) && RunMtool("mcopy", volume, {a, b, "::DCIM"}) &&
           RunMtool("mcopy", volume, {notes, old, "::Docs"}) && RunMtool("mcopy", volume, many) &&
           RunMtool("mdel", volume, {"::Docs/old.txt"}) && MakeDiskAroundVolume(m_disk, volume, "c");
}

CDRRefPtr<CDRProductAdapter> CScannedFat32Disk::MakeAdapter(CTestFolder& folder) const
{
    return MakeImageAdapter(folder, {m_disk});
}
