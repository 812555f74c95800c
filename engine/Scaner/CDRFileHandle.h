// The device file handle. Reads are positioned (pread), so the lock guards only
// the handle's state and several readers of one device read at once; a reader
// holds the descriptor holder for the length of its read, so Close never
// pulls the descriptor from under it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Common/CDRDeviceCall.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "Scaner/CDRDeviceHealth.h"
#include "Scaner/IDRFileHandle.h"
#include "blockio/BlockIo.h"
#include "diskarb/IDiskCatalog.h"

namespace NORV {

class CDRFileHandle : public IDRFileHandle, public CDRReference {
public:
    // BSD disk names are looked up in the catalogs the source gives; without
    // a source, in the machine's own.
    explicit CDRFileHandle(const char* path, diskarb::DiskCatalogSource catalogs = {});
    ~CDRFileHandle() override;

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRFileHandleInterface".
    void* GetInterface(const char* name) override;

    int GetFileHandleInfo(void* info, int size) override;
    int GetProduct(void* buffer, int size) override;
    int GetModel(void* buffer, int size) override;
    int GetSerialID(void* buffer, int size) override;
    int GetFileName(void* buffer, int size) override;
    int SetFileName(const void* name, int size) override;
    long long GetSize() override;
    bool SetSize(long long size) override;
    bool TakeCurrentSize() override;
    void NoteScannedEnd(unsigned long long endBytes) override;
    int Read(long long offset, void* buffer, unsigned int size) override;
    // The first descriptor bound fixes the disk the handle stands for; one of
    // another disk is refused (-1).
    int SetHandle(IDRRealFileHandle* holder, void* info, int infoSize) override;
    IDRRealFileHandle* GetHandle() override;
    int Close() override;
    // Up to 6 attempts 200 ms apart. A BSD disk name ("/dev/disk3s2") opens the
    // disk the catalog maps it to (a listed image through its one open, never
    // by its name); a slice without a node of its own does
    // not open (the whole disk would give slice offsets the wrong data). Only
    // a file or a block device opens, and once the handle was bound, only the
    // same one: after a reconnect the name may belong to another disk.
    int Open() override;
    bool Hold() override;
    void LetGo() override;
    int GetReadInfo(tagFILE_HANDLE_READ_INFO* info) override;
    bool SetDeviceOfflineRetry(int count, unsigned long long wait) override;
    void SetOfflineDriveCallBack(unsigned int (*callback)()) override;
    long long GetBaseOffset() override { return m_llBaseOffset.load(); }
    bool SetBaseOffsete(long long offset) override;
    bool IsNeedSipDriver() override { return m_bNeedSipDriver.load(); }
    void SetNeedSipDriver(bool need) override { m_bNeedSipDriver.store(need); }
    void AddUnreadableSectors(unsigned long long sectors) override;
    // Once a read found the device gone, the handle reads nothing more
    // until AnswersAgain finds one that only stopped answering answering.
    bool IsSourceGone() override;
    eSourceLoss GoneCause() override;
    bool AnswersAgain() override;
    void NoteGivenUp() override;
    bool AnswersAtEnd() override;

    // As Read, at offset itself (no base offset), after 5 ms from the second attempt on.
    int ReadEx(long long offset, void* buffer, unsigned int size, int attempt);
    // Zeros in place of a read that cannot be done.
    int RetryReadEx(long long offset, void* buffer, unsigned int size, int attempt, long long wait);

    const std::string& GetDevicePath() const { return m_strDevicePath; }

    // A device that stopped answering is read again only once a probe of it
    // answers within this; a probe of one that answers takes well under it.
    static constexpr std::chrono::seconds kProbeWithin{3};
    // The bound in force: kProbeWithin, unless tests that hang a disk on
    // purpose set a shorter one.
    static std::chrono::milliseconds ProbeBound();
    static void SetProbeBound(std::chrono::milliseconds bound);

private:
    // The read at device position: the count, or -1 (the reason recorded).
    int ReadAt(long long position, void* buffer, unsigned int size);
    // The read of the descriptor, kept among the device calls under way
    // (CDRDeviceCall) for as long as it takes.
    blockio::ReadResult ReadUnderWatch(IDRRealFileHandle& holder, CDRDeviceHealth& health, void* buffer, size_t want,
                                       long long position, const std::string& shownName);
    // Whether a read that failed, or ended before the device's size, found
    // the device gone rather than a damaged place on it.
    bool FoundGone(IDRRealFileHandle& holder, CDRDeviceHealth& health, const blockio::ReadResult& r, long long position,
                   size_t want, unsigned int sectorBytes);
    // Whether the device still answers: the first sector read well in the
    // run (before any, a few spread over the device) read again past every
    // cache. Within a burst of failures shortly after it answered, it is
    // taken to answer still: a damaged zone costs no probe per sector.
    bool StillAnswers(IDRRealFileHandle& holder, CDRDeviceHealth& health, unsigned int sectorBytes);
    // Reads the sector at position past every cache; true when it answers.
    bool ProbeAnswers(IDRRealFileHandle& holder, CDRDeviceHealth& health, long long position, unsigned int sectorBytes);
    // Keeps the first sector a read served.
    void NoteAnswered(long long position, size_t bytes, unsigned int sectorBytes);
    // A read that ended at endBytes short of what was asked: before the
    // device's size, the source shrank (an image cut short, a device gone).
    void NoteEndAt(unsigned long long endBytes);
    // The open descriptor of a file or block device, or -1 (the reason
    // recorded; stop is set when trying again cannot help). A BSD disk name
    // opens through a snapshot of the catalogs; any other path as it is.
    long long OpenNode(bool& stop) const;
    // Whether an open descriptor is of the disk the handle stands for (or
    // the handle knows none yet); one whose medium cannot be told is not.
    bool IsOwnDisk(long long fd) const;
    // The descriptor of the handle's disk found among the catalog's disks by
    // its identity, or -1.
    long long OpenMovedDisk(const diskarb::IDiskCatalog& catalog) const;
    // Whether name's node is a block device of another number than the
    // handle's disk, told without opening it: such a disk is not opened in
    // the search, and one whose open waits in the kernel is not waited for.
    bool IsAnotherBlockDevice(const diskarb::IDiskCatalog& catalog, const std::string& name) const;
    // Binds a descriptor just opened (closed when it cannot be bound); false
    // when it is of another disk than the one the handle stands for.
    bool Bind(long long fd);
    // Under the lock: false when the descriptor is of another disk than the
    // one the handle stands for; the first one fixes it.
    bool KeepIdentity(long long descriptor);
    // Before the descriptor goes: a source now smaller than measured is noted
    // for the next read record. The lock is held.
    void NoteCutBeforeClosing();
    // The health of the medium the handle reads (its own until bound).
    std::shared_ptr<CDRDeviceHealth> Health() const;
    // A read of the device past every cache, as it came back within a few
    // seconds; nothing when it did not. The probe's thread holds the
    // descriptor until its read returns. While one probe hangs, no second
    // one waits on the device.
    std::optional<blockio::ReadResult> ProbeWithin(const CDRRefPtr<IDRRealFileHandle>& holder, long long position,
                                                   unsigned int bytes);

    std::atomic<long long> m_llBaseOffset{0};
    std::string m_strDevicePath;
    diskarb::DiskCatalogSource m_catalogs;
    std::optional<std::string> m_identity;  // of the medium the first descriptor read
    void* m_pFileHandlelock = nullptr;
    CDRRefPtr<IDRRealFileHandle> m_holder;
    std::string m_shownName;  // the disk's name with its node, for the log and the user
    std::atomic<unsigned int (*)()> m_offlineCallback{nullptr};
    long long m_llSize = 0;
    NORV_DEVICE_INFORMATION m_geometry;
    long long m_llLastPosition = 0;
    unsigned long long m_ullLastLength = 0;
    unsigned long long m_ullUnreadableSectors = 0;
    bool m_bSourceShrank = false;
    bool m_bScannedPastEnd = false;  // a volume being scanned reaches past the device's end
    // Shared with every handle of the medium once the first descriptor is bound.
    std::shared_ptr<CDRDeviceHealth> m_health = std::make_shared<CDRDeviceHealth>();
    std::atomic<long long> m_answeredPosition{-1};  // the first sector read well, past the base offset
    unsigned int m_answeredBytes = 0;
    int m_users = 0;              // Holds not yet ended
    bool m_openedByHold = false;  // the descriptor goes with the last LetGo
    std::atomic<bool> m_bNeedSipDriver{false};
};

}  // namespace NORV
