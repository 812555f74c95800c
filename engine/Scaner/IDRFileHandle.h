// The one way every reader of a device (whole disk, volume or image file)
// reaches its bytes: positioned reads through a descriptor, the device's
// geometry record, and a record of the last read for the read-health display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "DataRecoveryCommon/IDRUnknown.h"
#include "Scaner/DRSourceLoss.h"
#include "blockio/BlockIo.h"
#include "diskarb/IDiskCatalog.h"

namespace NORV {

// The geometry a device is described with when it reports none of its own:
// the customary 255 heads of 63 sectors, and 512-byte sectors.
constexpr unsigned int kDefaultHeads = 255;
constexpr unsigned int kDefaultSectorsPerTrack = 63;
constexpr unsigned int kDefaultBytesPerSector = 512;

// Geometry and type of a device, exchanged whole. bytesPerSector is the sector
// size every reader of the device uses.
struct NORV_DEVICE_INFORMATION {
    unsigned long long size = 0;  // bytes
    unsigned long long cylinders = 1;
    unsigned int heads = kDefaultHeads;
    unsigned int sectorsPerTrack = kDefaultSectorsPerTrack;
    unsigned int bytesPerSector = kDefaultBytesPerSector;
    int mediaType = -1;  // media kind code of the disk description
    int busType = -1;    // bus type code of the disk description
    int reserved = -1;
    unsigned char removable = 0;
    unsigned char described = 0;  // 1 when filled from the system's disk description
};
static_assert(sizeof(NORV_DEVICE_INFORMATION) == 48, "the record is exchanged as 48 bytes");
static_assert(offsetof(NORV_DEVICE_INFORMATION, heads) == 16 &&
                  offsetof(NORV_DEVICE_INFORMATION, bytesPerSector) == 24 &&
                  offsetof(NORV_DEVICE_INFORMATION, reserved) == 36 &&
                  offsetof(NORV_DEVICE_INFORMATION, removable) == 40 &&
                  offsetof(NORV_DEVICE_INFORMATION, described) == 41,
              "field positions are part of the record");

// The last read and the read health of a device, 64 bytes.
struct tagFILE_HANDLE_READ_INFO {
    long long size;                        // device bytes
    long long lastPosition;                // device-relative, after the base offset is taken off
    unsigned long long lastLength;         // bytes asked
    unsigned long long unreadableSectors;  // sectors whose read alone failed
    unsigned long long reserved;
    // Why the source is not whole (SourceLossCode), told with sourceShrank
    unsigned long long lossCause;
    // 1 once the device stopped answering (gone, size 0): nothing more is read
    unsigned long long sourceGone;
    // 1 while the device is smaller than it opened or than a volume being
    // scanned, or when a read met its end early since the last record
    unsigned long long sourceShrank;
};
static_assert(sizeof(tagFILE_HANDLE_READ_INFO) == 64 && offsetof(tagFILE_HANDLE_READ_INFO, unreadableSectors) == 24 &&
                  offsetof(tagFILE_HANDLE_READ_INFO, lossCause) == 40 &&
                  offsetof(tagFILE_HANDLE_READ_INFO, sourceGone) == 48 &&
                  offsetof(tagFILE_HANDLE_READ_INFO, sourceShrank) == 56,
              "copied unchanged into the interface's read record");

// Holder of one open descriptor, closed when its last reference ends.
class IDRRealFileHandle : public IDRUnknown {
public:
    virtual long long GetHandle() = 0;  // -1 when none
    // Reads until length bytes are served, the device ends or a read fails.
    virtual blockio::ReadResult ReadAt(void* buffer, size_t length, uint64_t offset) = 0;
    // As ReadAt, from the device itself, past every cache: whether it still answers.
    virtual blockio::ReadResult ReadPastCaches(void* buffer, size_t length, uint64_t offset) = 0;

protected:
    ~IDRRealFileHandle() override = default;
};

class IDRFileHandle : public IDRUnknown {
public:
    // Copies the 48-byte geometry record; -1 when info is null or size below 48.
    virtual int GetFileHandleInfo(void* info, int size) = 0;
    // These keep nothing and write nothing; each answers 0.
    virtual int GetProduct(void* buffer, int size) = 0;
    virtual int GetModel(void* buffer, int size) = 0;
    virtual int GetSerialID(void* buffer, int size) = 0;
    virtual int GetFileName(void* buffer, int size) = 0;
    virtual int SetFileName(const void* name, int size) = 0;
    virtual long long GetSize() = 0;
    virtual bool SetSize(long long size) = 0;
    // Measures the open device again: a scan compares what it reads against
    // the drive as it is when the scan starts, not as it was when first listed.
    // A device that stopped answering is probed again first (AnswersAgain).
    // False when no descriptor is open or its size cannot be read.
    virtual bool TakeCurrentSize() = 0;
    // A scan reads volumes that end at endBytes: past the device's end they
    // were cut, and every read record until the next TakeCurrentSize says the
    // source shrank.
    virtual void NoteScannedEnd(unsigned long long endBytes) = 0;
    // Reads at offset minus the base offset, straight into buffer: the count
    // read (fewer than size at the end of the device or before an unreadable
    // place), 0 when size is 0, or -1 when nothing could be read.
    virtual int Read(long long offset, void* buffer, unsigned int size) = 0;
    // Binds another descriptor holder and, with info, copies its geometry
    // record; a handle may refuse (-1) the descriptor of another disk.
    virtual int SetHandle(IDRRealFileHandle* holder, void* info, int infoSize) = 0;
    // The holder with one reference for the caller, or null.
    virtual IDRRealFileHandle* GetHandle() = 0;
    virtual int Close() = 0;
    // Opens the device read-only; success shows as a non-null GetHandle.
    virtual int Open() = 0;
    // A reader's claim on the descriptor for a scan, its results or a
    // search: a handle without one (closed once its listing was measured)
    // opens the same disk again, in one attempt, and refuses another. False
    // when nothing is held; each true is ended by one LetGo.
    virtual bool Hold() = 0;
    // Ends a claim; the last one closes a descriptor that a Hold opened.
    virtual void LetGo() = 0;
    virtual int GetReadInfo(tagFILE_HANDLE_READ_INFO* info) = 0;
    // Keeps nothing: no read is retried.
    virtual bool SetDeviceOfflineRetry(int count, unsigned long long wait) = 0;
    // Stored for the device's owner; the handle never calls it.
    virtual void SetOfflineDriveCallBack(unsigned int (*callback)()) = 0;
    virtual long long GetBaseOffset() = 0;
    virtual bool SetBaseOffsete(long long offset) = 0;
    // A flag kept for the owner; nothing acts on it.
    virtual bool IsNeedSipDriver() = 0;
    virtual void SetNeedSipDriver(bool need) = 0;
    // Counts sectors a reader gave up on without a read of each alone (passed
    // over inside a damaged zone) as unreadable in the read record.
    virtual void AddUnreadableSectors(unsigned long long sectors) = 0;
    // Whether the device stopped answering (gone, its size 0, another medium
    // at its node): unlike an unreadable sector, nothing after it can be read.
    virtual bool IsSourceGone() = 0;
    // Why it reads nothing now; None while it is read. StoppedAnswering is a
    // state of its own: such a device may answer again.
    virtual eSourceLoss GoneCause() = 0;
    // Whether it answers now. One that stopped answering is probed again
    // past every cache, on a thread of its own that is left behind when the
    // probe takes longer than a few seconds, and is read again once it
    // answers as the same medium; one gone for good never answers.
    virtual bool AnswersAgain() = 0;
    // A look the scan relies on was given up while the device did not answer
    // (its slices were described without it): the scan is not whole, told as
    // a device that stopped answering, until the next TakeCurrentSize.
    virtual void NoteGivenUp() = 0;
    // Whether the device still answers as a run ends: its first and last
    // sectors (or, failing both, the one read well first) read past every
    // cache within a few seconds. A run's last reads may have failed where
    // no reader of it looked; a device that does not answer now is lost to
    // the run, as if a read had found it so.
    virtual bool AnswersAtEnd() = 0;

protected:
    ~IDRFileHandle() override = default;
};

// A new handle for path (count 1), not opened; null for a null path.
extern "C" IDRFileHandle* CreateFileHandle(const char* path);
// The same, with BSD disk names looked up in the catalogs the source gives
// (without a source, in the machine's own).
IDRFileHandle* CreateDeviceFileHandle(const char* path, diskarb::DiskCatalogSource catalogs);
// Opens read-only what name stands for if it is of one of the kinds
// (blockio::kAccept...): with a catalog, the disk of that BSD name (an image
// through the snapshot's one open of it), else the path itself. The
// descriptor, the record cleared; or -1 with the reason recorded, refused
// telling a node of another kind from one that did not open.
long long OpenDeviceForReading(const std::string& name, unsigned acceptedKinds, const diskarb::IDiskCatalog* catalog,
                               bool& refused);
// What an open of name gave, told as OpenDeviceForReading tells it;
// catalogued when name is a BSD name opened through a catalog.
long long TakeOpenedNode(const std::string& name, const blockio::OpenedNode& opened, bool catalogued, bool& refused);
// A new holder (count 1) that owns descriptor.
extern "C" IDRRealFileHandle* CreateRealFileHandle(long long descriptor);

}  // namespace NORV
