// The machine's destination check over loop devices a user made: a volume
// whose image lies on the scanned volume, found as the kernel tells it and
// not as the names at the image lead. Needs root, loop devices, FUSE and
// ntfs-3g; the scanned NTFS volume is mounted to hold the image.
#include "ProductAdapter/DRDestinationVolume.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRPartition.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "RecoveryDisks.h"
#include "ScopedUserRights.h"

using namespace NORV;

namespace {

constexpr uint64_t kInnerBytes = 0x800000;  // 8 MiB

// The first line of the loop device's file name as the kernel gives it.
std::string KernelNameOfFile(const std::string& node)
{
    std::ifstream in("/sys/block/" + std::filesystem::path(node).filename().string() + "/loop/backing_file");
    std::string name;
    std::getline(in, name);
    return name;
}

// The scanned volume of the disk attached on its own (writable, as udisks
// leaves a user's image) and mounted through ntfs-3g, holding an ext4 image
// in a folder of the given mode, itself attached and mounted: the
// destination folder lies on that inner volume. Undone in reverse order.
class CVolumeInsideTheScanned {
public:
    CVolumeInsideTheScanned(const CTestFolder& folder, const std::string& disk, const tagPartition_Information& scanned,
                            mode_t folderMode)
    {
        const std::string outerPoint = folder.MakeFolder("outer"), innerPoint = folder.MakeFolder("inner");
        ::chmod(folder.Path().c_str(), 0755);
        std::string node;
        if (!RunTool({"losetup", "-f", "--show", "-o", std::to_string(scanned.startOffset), "--sizelimit",
                      std::to_string(scanned.size), disk},
                     "", &node)) {
            m_why = "the scanned volume could not be attached";
            return;
        }
        m_outerLoop = node.substr(0, node.find('\n'));
        m_outer = std::make_unique<CFuseNtfsMount>(m_outerLoop, outerPoint, "allow_other,permissions");
        if (m_outer->Path().empty()) {
            m_why = "ntfs-3g did not mount the scanned volume";
            return;
        }
        const std::string innerFolder = outerPoint + "/private";
        m_image = innerFolder + "/inner.img";
        if (::mkdir(innerFolder.c_str(), folderMode) != 0 || ::chmod(innerFolder.c_str(), folderMode) != 0 ||
            !MakeSparseFile(m_image, kInnerBytes) || !RunTool({"mkfs.ext4", "-q", "-F", m_image})) {
            m_why = "the inner volume could not be made";
            return;
        }
        if (!RunTool({"losetup", "-f", "--show", m_image}, "", &node)) {
            m_why = "the inner volume could not be attached";
            return;
        }
        m_innerLoop = node.substr(0, node.find('\n'));
        if (!RunTool({"mount", "-t", "ext4", m_innerLoop, innerPoint})) {
            m_why = "the inner volume could not be mounted";
            return;
        }
        m_destination = innerPoint;
    }
    ~CVolumeInsideTheScanned()
    {
        if (!m_destination.empty()) RunTool({"umount", "-l", m_destination});
        if (!m_innerLoop.empty()) RunTool({"losetup", "-d", m_innerLoop});
        // The inner device lets its image go only once its last opener (the
        // lazy unmount, a look left behind, another program's listing) is
        // done, and the outer volume is busy until then: one try left it
        // mounted under load.
        for (int tries = 0; m_outer && !m_outer->Unmount() && tries < 100; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_outer.reset();
        if (!m_outerLoop.empty()) RunTool({"losetup", "-d", m_outerLoop});
    }
    CVolumeInsideTheScanned(const CVolumeInsideTheScanned&) = delete;
    CVolumeInsideTheScanned& operator=(const CVolumeInsideTheScanned&) = delete;

    // Empty when it could not be made here; Why() says why.
    const std::string& Destination() const { return m_destination; }
    const std::string& Why() const { return m_why; }

    // Deletes the inner image (its loop device keeps it) and puts a link to
    // `elsewhere` at the name the kernel gives the device's file then.
    bool PlantLinkAtDeletedName(const std::string& elsewhere) const
    {
        if (::unlink(m_image.c_str()) != 0) return false;
        const std::string named = KernelNameOfFile(m_innerLoop);
        return named == m_image + " (deleted)" && ::symlink(elsewhere.c_str(), named.c_str()) == 0;
    }

private:
    std::string m_outerLoop;
    std::unique_ptr<CFuseNtfsMount> m_outer;
    std::string m_image;
    std::string m_innerLoop;
    std::string m_destination;
    std::string m_why;
};

// The destination check of the adapter with the machine's describer.
int SameAsScanned(CDRProductAdapter& adapter, const std::string& folder)
{
    std::string path = folder;
    int same = -1;
    long long kind = -1;
    adapter.IsSavePathSameAsScanDrive(&path[0], nullptr, nullptr, same, kind);
    return same;
}

}  // namespace

// A user's image on the volume being recovered, attached and mounted, takes
// the destination: the volume is the scanned one's, however its file is
// named. Deleted with a link put at the kernel's "… (deleted)" name, the file
// is still the one the device reads; looked at with a user's rights, which
// may neither open the device nor look into the image's folder, where it
// lies cannot be told, and the folder is refused as such.
TEST(DestinationVolumeOnTheMachine, AVolumeWhoseImageLiesOnTheScannedVolumeIsRefused)
{
    if (::geteuid() != 0 || !CAttachedLoop::Available()) GTEST_SKIP() << "loop devices and mounts need root";
    enum class eLater { Nothing, LinkAtDeletedName };
    struct tagCase {
        const char* name;
        mode_t folderMode;
        eLater later;
        bool user;
        int same;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"the image as attached", 0755, eLater::Nothing, false, 1},
        {"the image deleted, a link elsewhere at its kernel name", 0755, eLater::LinkAtDeletedName, false, 1},
        {"the image in a folder only root may look into, as root", 0700, eLater::Nothing, false, 1},
        {"the image in a folder only root may look into, as a user", 0700, eLater::Nothing, true, kSavePathCannotTell},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder folder;
        CScannedRecoveryDisk disk(folder, eRecoveryVolume::kNtfs, {{"a.bin", std::string(3000, 'a')}});
        if (disk.Skipped()) GTEST_SKIP() << "the NTFS tools do not work here";
        ASSERT_TRUE(disk.Built());
        ASSERT_TRUE(disk.Scan());
        tagPartition_Information scanned{};
        ASSERT_TRUE(CDRPartition(disk.Adapter().GetScanPartitionInformation()).GetPartitionInformation(&scanned));
        SetDestinationDescriber(nullptr);

        CTestFolder mounts;
        const CVolumeInsideTheScanned inside(mounts, folder.File("disk.img"), scanned, c.folderMode);
        if (inside.Destination().empty()) GTEST_SKIP() << inside.Why();
        ASSERT_EQ(SameAsScanned(disk.Adapter(), inside.Destination()), 1) << "refused while its name leads to it";
        CTestFolder elsewhere;
        if (c.later == eLater::LinkAtDeletedName) {
            ASSERT_TRUE(inside.PlantLinkAtDeletedName(elsewhere.Write("other.img", std::string(4096, 'o'))));
        }
        std::optional<CScopedUserRights> user;
        if (c.user) {
            user.emplace();
            ASSERT_TRUE(user->Dropped());
        }
        EXPECT_EQ(SameAsScanned(disk.Adapter(), inside.Destination()), c.same);
    }
}
