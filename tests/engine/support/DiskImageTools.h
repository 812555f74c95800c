// Temporary folders, files and the disk tools (sfdisk, mkfs.*) that tests
// build their disk images with.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CFuseConnectionGuard.h"
#include "TestFolder.h"

// The path of a tool found in PATH, /usr/sbin or /sbin; empty when none is.
std::string FindTool(const std::string& name);

// Runs a tool (looked up in PATH, /usr/sbin and /sbin) with an argument vector,
// input on its standard input; true when it exits with 0. Its standard output
// lands in output when given.
bool RunTool(const std::vector<std::string>& argv, const std::string& input = std::string(),
             std::string* output = nullptr);

bool MakeSparseFile(const std::string& path, uint64_t sizeBytes);
// Writes bytes at offset; the file grows when needed.
bool WriteFileBytes(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t offset, size_t length);
// Copies every byte of from into to at offset.
bool SpliceFile(const std::string& from, const std::string& to, uint64_t offset);

// sfdisk reads script from its standard input and writes the table into image.
bool PartitionImage(const std::string& image, const std::string& script);

// An image of sizeBytes of random bytes, the same each time, under an MBR
// whose one partition runs from kOnePartitionImageStart to the end.
constexpr uint64_t kOnePartitionImageStart = 0x100000;  // 1 MiB
bool MakeOnePartitionImage(const std::string& path, uint64_t sizeBytes);

// A file of sizeBytes holding one file system made by the matching tool:
// "fat32", "exfat", "ntfs" or "apfs". Empty label: none.
bool MakeFileSystemImage(const std::string& path, const std::string& kind, uint64_t sizeBytes,
                         const std::string& label);

// A 16 MiB GPT disk image whose one partition ("Photos", at 1 MiB) holds an
// 8 MiB FAT32 volume labelled PHOTOS, made in the file volume first.
bool MakePhotoStickImage(const std::string& image, const std::string& volume);

// A FAT32 volume's cluster size, from its boot sector.
uint64_t FatClusterBytes(const std::string& volume);
// Free bytes of a "fat32", "exfat" or "ntfs" volume as the file system's own
// checker or dump tool reports them; 0 when it reports none.
uint64_t CheckerFreeBytes(const std::string& kind, const std::string& volume);

// A FAT32 file system of sizeBytes made by mkfs.vfat with the given sector
// and cluster sizes. mtools reads it as FAT32 only with at least 65525 clusters.
bool MakeFat32Image(const std::string& path, uint64_t sizeBytes, unsigned int bytesPerSector,
                    unsigned int sectorsPerCluster);
// Runs an mtools command (mcopy, mmd, mdel, mdeltree, mtype, mdir) on image:
// `tool -i image args...`, names taken as UTF-8.
bool RunMtool(const std::string& tool, const std::string& image, const std::vector<std::string>& args,
              std::string* output = nullptr);

// An NTFS image (mkntfs -F -Q) with the given sector and cluster sizes;
// with `compressed`, files made in it later are compressed (mkntfs -C).
bool MakeNtfsImage(const std::string& path, uint64_t sizeBytes, unsigned sectorBytes, unsigned clusterBytes,
                   const std::string& label, bool compressed = false);

// The MFT record number ntfsinfo reports for a path of an NTFS image, or -1.
long long InodeOf(const std::string& image, const std::string& path);

// An NTFS image mounted read-write through ntfs-3g (FUSE) for the life of the
// object, for changes the offline tools cannot make (hard links, deletions);
// Path() is empty when FUSE does not work here. Unmount() writes everything
// back before the image is read.
class CFuseNtfsMount {
public:
    // Options are handed to ntfs-3g with -o (for instance
    // "streams_interface=windows", which opens named streams as "file:name").
    CFuseNtfsMount(const std::string& image, const std::string& folder, const std::string& options = std::string());
    ~CFuseNtfsMount();
    CFuseNtfsMount(const CFuseNtfsMount&) = delete;
    CFuseNtfsMount& operator=(const CFuseNtfsMount&) = delete;

    const std::string& Path() const { return m_path; }
    bool Unmount();

private:
    std::string m_path;
};

// An image attached read-only to a free loop device (losetup -r -P) for the
// life of the object; Node() is empty when none could be attached (needs
// root and /dev/loop-control).
// Drops what the page caches hold of an image and of the loop device that
// reads it, so that later reads reach the image's file system.
bool DropCachedPages(const std::string& image, const std::string& node);

class CAttachedLoop {
public:
    // How the loop device reads its image: through the image's cache, or
    // straight from where the image lies (as a disk has no cache below it).
    enum class eReads { kCached, kDirect };

    explicit CAttachedLoop(const std::string& image, eReads reads = eReads::kCached);
    // Attached at the node given (a node the test detached itself), waiting
    // a bounded time for the kernel to let it go; not at all when another
    // attach took the node meanwhile: Node() is then empty.
    CAttachedLoop(const std::string& image, const std::string& node);
    ~CAttachedLoop();
    CAttachedLoop(const CAttachedLoop&) = delete;
    CAttachedLoop& operator=(const CAttachedLoop&) = delete;

    const std::string& Node() const { return m_node; }
    // The node of the image's first partition (the loop device's "p1"), added
    // with partx where the kernel reads no table of that kind; empty when
    // there is none. It goes with the loop device.
    std::string FirstPartition() const;
    // Points the read-only device at another image of the same size
    // (LOOP_CHANGE_FD), as another medium put in the same reader: the node
    // reads that image from then on, and the object detaches it; false
    // when the kernel refused.
    bool PointAt(const std::string& image);
    // Whether this process may attach loop devices at all.
    static bool Available();

private:
    // Whether the node still reads the image this object attached.
    bool StillAttached() const;

    std::string m_node;
    std::string m_image;
};

// A fresh NTFS volume mounted through ntfs-3g, its daemon kept as a child of
// the test so that the test can end it (Kill): the mount stays, and every
// read of what lies in it and is not cached fails from then on, as reads of a
// disk that stops answering do. Path() is empty when that cannot be done here
// (no root, no /dev/fuse, no ntfs-3g); Why() then says why.
class CKillableFuseMount {
public:
    explicit CKillableFuseMount(uint64_t sizeBytes);
    ~CKillableFuseMount();
    CKillableFuseMount(const CKillableFuseMount&) = delete;
    CKillableFuseMount& operator=(const CKillableFuseMount&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& Why() const { return m_why; }
    // Ends the daemon and waits for it; false when none runs.
    bool Kill();
    // Stops the daemon where it is, or lets it go on: while it is stopped,
    // reads of what lies in the mount and is not cached neither return nor
    // fail, as reads of a disk that hangs. False when none runs.
    bool Freeze(bool frozen);

private:
    CTestFolder m_folder;
    std::string m_path;
    std::string m_why;
    int m_daemon = -1;
    // Cuts the connection if the process ends with the daemon stopped.
    std::unique_ptr<CFuseConnectionGuard> m_guard;
};

// Lets a stopped daemon go on once `within` passed before Done(): a wait on
// the mount that hangs then fails its case rather than hangs it.
class CUnfreezeLate {
public:
    CUnfreezeLate(CKillableFuseMount& mount, std::chrono::seconds within);
    ~CUnfreezeLate();
    CUnfreezeLate(const CUnfreezeLate&) = delete;
    CUnfreezeLate& operator=(const CUnfreezeLate&) = delete;
    void Done();

private:
    std::promise<void> m_done;
    std::future<void> m_watchdog;
};

// An exFAT image mounted read-write through the FUSE driver (on a loop
// device, which the driver wants when run as root) until Unmount or the end
// of the object. Path() is empty when that cannot be done on this machine:
// no root, no /dev/fuse, no loop devices or no driver.
class CFuseExfatMount {
public:
    explicit CFuseExfatMount(const std::string& image);
    ~CFuseExfatMount();
    CFuseExfatMount(const CFuseExfatMount&) = delete;
    CFuseExfatMount& operator=(const CFuseExfatMount&) = delete;

    const std::string& Path() const { return m_path; }
    // Writes everything back to the image and detaches it; true when done.
    bool Unmount();

private:
    CTestFolder m_folder;
    std::string m_loop;
    std::string m_path;
};

// An ext4 volume of its own on a loop device of its own, whose writes can be
// held (fsfreeze): while frozen, a write, a create, a rename or a removal in
// it neither returns nor fails, as on a destination that stops taking
// writes; reads go on. A watcher process of its own, in a session of its
// own, thaws the volume should the test die while it is frozen (a thread
// stuck on the volume then keeps the dying process and all it holds open),
// and unmounts and detaches it once the process is gone. Thawed, unmounted
// and detached with the object,
// whatever is still open in it. Path() is empty when that cannot be done
// here (no root, no mkfs.ext4 or fsfreeze), Why() then saying what failed.
class CFreezableExt4Mount {
public:
    explicit CFreezableExt4Mount(uint64_t sizeBytes);
    ~CFreezableExt4Mount();
    CFreezableExt4Mount(const CFreezableExt4Mount&) = delete;
    CFreezableExt4Mount& operator=(const CFreezableExt4Mount&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& Why() const { return m_why; }
    // Holds the volume's writes, or lets them go on; false when that failed.
    // Safe from any thread.
    bool Freeze(bool frozen);
    // Whether a thread of this process waits on a held write, within the time given.
    static bool WaitForHeldWriter(std::chrono::milliseconds within);

private:
    CTestFolder m_folder;
    std::string m_loop;
    std::string m_path;
    std::string m_why;
    std::mutex m_lock;
    int m_letGo = -1;   // while frozen: the watcher's input, whose end thaws the volume
    int m_thawed = -1;  // while frozen: the watcher's output, "thawed" once it did
};

// An ext4 volume of its own with half its blocks kept for root (mkfs.ext4
// -m 50), mounted through a loop device of its own for the life of the
// object. Path() is empty when that cannot be done here, Why() then saying
// what failed.
class CReservedExt4Mount {
public:
    // Who may look at the volume's image: anyone, or root alone (in a folder
    // only root may search, as nothing of a stick but its mount is a user's).
    enum class eImageReach { kAnyone, kRootAlone };

    explicit CReservedExt4Mount(uint64_t sizeBytes, eImageReach reach = eImageReach::kAnyone);
    ~CReservedExt4Mount();
    CReservedExt4Mount(const CReservedExt4Mount&) = delete;
    CReservedExt4Mount& operator=(const CReservedExt4Mount&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& Why() const { return m_why; }

private:
    CTestFolder m_folder;
    std::string m_loop;
    std::string m_path;
    std::string m_why;
};
