// One NTFS file record (MFT record) held in memory, as the "NTFS on-disk
// format" describes it: the record test and update-sequence repair, the
// attribute walk, resident values, the choice among several file names and
// the run lists of non-resident attributes. It never reads the device; the
// owning file system (optional) gives the sector size, the cluster size and
// the sector of cluster 0.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "Common/DRByteBuffer.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/CDRNtfsRunList.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

enum eNtfsAttributeType : uint32_t {
    kNtfsStandardInformation = 0x10,
    kNtfsAttributeList = 0x20,
    kNtfsFileName = 0x30,
    kNtfsVolumeName = 0x60,
    kNtfsData = 0x80,
    kNtfsIndexRoot = 0x90,
    kNtfsIndexAllocation = 0xA0,
    kNtfsBitmap = 0xB0,
    kNtfsEndMarker = 0xFFFFFFFF,
};

// The first 64 bytes of an attribute header, decoded. Callers may change
// their copy (sizes completed) without touching the record.
struct NTFS_ATTRIBUTE {
    uint32_t recordOffset;  // where the attribute starts in its record
    uint32_t type;
    uint32_t length;
    uint8_t nonResident;
    uint8_t nameLength;  // characters
    uint16_t nameOffset;
    uint16_t flags;  // bit 0: compressed
    uint16_t attributeId;
    uint32_t valueLength;  // resident
    uint16_t valueOffset;  // resident
    uint64_t lowestVcn;    // non-resident, from here on
    uint64_t highestVcn;
    uint16_t runListOffset;
    uint64_t allocatedSize;
    uint64_t dataSize;
    uint64_t initializedSize;  // bytes written; the rest up to the data size reads as zeros

    // False when fewer than 64 bytes lie at offset.
    static bool Read(ByteSpan record, uint32_t offset, NTFS_ATTRIBUTE& out);
};

// One run of an attribute: where its bytes begin in the value, its first
// cluster and its length.
struct CLUSER_SECTOR_INDEX {
    uint64_t offsetBytes;
    int64_t firstCluster;
    uint32_t clusterCount;
};

class CDRMftRecord {
public:
    // Fix-ups are always applied to a private copy, never to `buffer`, which
    // other readers may share; `copy` also asks for one without fix-ups.
    // Otherwise the record reads the caller's buffer, which must outlive it.
    CDRMftRecord(IDRFileSystem* fileSystem, const unsigned char* buffer, unsigned int length, bool fixup, bool copy);
    // A record found without its volume, on sectors of the given size (the
    // read window's); fixed up in its own copy.
    CDRMftRecord(const unsigned char* buffer, unsigned int length, int bytesPerSector);
    virtual ~CDRMftRecord();
    CDRMftRecord(const CDRMftRecord&) = delete;
    CDRMftRecord& operator=(const CDRMftRecord&) = delete;

    bool bIsMftRecord();
    // Size of the value of the first attribute of the type (0x10, 0x30, 0x80,
    // 0x90) and a copy of it with one zero byte after; 0 and no buffer when
    // absent, non-resident or damaged.
    int GetData(int type, DRByteBuffer& value);
    long long GetDataClusersEx(std::vector<unsigned long long>& clusters);
    long long GetAttrDataClusersEx(int type, std::vector<unsigned long long>& clusters);
    void GetDataClusersIndex(std::vector<CLUSER_SECTOR_INDEX>& runs);
    long long GetDataSectors(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp);
    long long GetAttrDataSectors(int type, std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp);
    long long GetDataClusers(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp);
    long long GetAttrDataClusers(int type, std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp);
    unsigned long long GetAllocFileSize(bool fromData);
    unsigned long long GetRealFileSize(bool fromData);
    unsigned long long GetAttrDataSize(int type);
    long long GetFirstCluser();
    int GetMftClusers(unsigned int offset, NTFS_ATTRIBUTE attribute, unsigned long long& clusterSize);

    // The cluster size the first data attribute's runs imply (the volume's
    // when there is one); 0 when the record has no non-resident data.
    unsigned int GetDataClusterBytes();
    // The record's bytes (the private copy when there is one).
    ByteSpan Bytes() const { return ByteSpan(m_buffer, m_length); }
    // Every attribute of the type, in record order.
    std::vector<NTFS_ATTRIBUTE> FindAttributes(uint32_t type) const;
    // Every attribute up to the end marker, in record order.
    std::vector<NTFS_ATTRIBUTE> AllAttributes() const;
    // A resident value lying inside its attribute and the record; empty otherwise.
    ByteSpan Value(const NTFS_ATTRIBUTE& attribute) const;
    // The runs of one non-resident extent, bounded by its own VCN range.
    std::vector<tagNTFS_RUN> GetExtentRuns(const NTFS_ATTRIBUTE& attribute);
    unsigned long long GetClusterBytes(const NTFS_ATTRIBUTE& attribute);
    // Every cluster of a non-resident attribute of this record, one entry
    // each; 0, or -1 without a file system.
    long long GetClustersOf(NTFS_ATTRIBUTE attribute, std::vector<unsigned long long>& clusters);

private:
    enum class eUnit { Sectors, Clusters };
    bool FindFirst(uint32_t type, NTFS_ATTRIBUTE& attribute) const;
    void CompleteSizes(NTFS_ATTRIBUTE& attribute, bool repairFromName);
    std::vector<tagNTFS_RUN> DecodeRuns(NTFS_ATTRIBUTE& attribute);
    long long GetRuns(int type, std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp, eUnit unit);

    const unsigned char* m_buffer = nullptr;
    unsigned int m_length = 0;
    int m_bytesPerSector = 512;
    CDRRefPtr<IDRFileSystem> m_fileSystem;
    std::vector<unsigned char> m_own;
    bool m_fixup;
    unsigned int m_clusterBytes = 0;
};

// The first rule of the record test a buffer breaks, in the order tested.
enum class eMftRecordCheck {
    Ok,
    TooShort,                   // no header, or a sector size below 2
    BadAllocatedSize,           // 0 or not a multiple of 1024
    BadSignature,               // not "FILE"
    BadUpdateSequenceOffset,    // outside 42 to 55 (low byte not 0x30 without a sequence)
    TooFewUpdateSequenceWords,  // fewer than 3 on 512-byte sectors, 2 on larger ones
    TornSector,                 // a sector tail holds neither the sequence number nor its entry
};
eMftRecordCheck CheckMftRecord(ByteSpan record, int bytesPerSector);

// The record test over a raw buffer; with fixup set the update sequence is
// put back into `buffer` itself, so only its owner may ask for it.
bool bIsMftRecord(unsigned char* buffer, int length, int bytesPerSector, bool fixup);
// The record's allocated size when it is 1024 to 8192 and a multiple of 1024, else -1.
int GetRecordSize(const unsigned char* buffer, int length, int bytesPerSector);
// The n-th (from 0) entry of the type in an attribute-list value, or null.
const unsigned char* GetAttrList(uint32_t type, const unsigned char* list, int length, int n);
// The cluster size that the attribute's sizes and runs imply; false when
// none can be told.
bool GetMftBytesPerCluser(const NTFS_ATTRIBUTE& attribute, ByteSpan record, int bytesPerSector,
                          unsigned long long& clusterBytes);
// Bytes covered by the attribute's runs (non-resident) or its value length;
// -1 for a cluster size of 0.
long long ExtractRealAllocSize(const NTFS_ATTRIBUTE& attribute, ByteSpan record, unsigned long long clusterBytes);
// The same for the first data attribute of a record, without a record test.
long long GetNtfsRealAllocSizeEx(unsigned long long clusterBytes, int type, ByteSpan record);
// Whether the first attribute of the type (and id, unless -1) is compressed,
// with its VCN range and size.
bool IsAttrCompress(int type, ByteSpan record, int bytesPerSector, unsigned long long& lowestVcn,
                    unsigned long long& highestVcn, unsigned long long& size, int attributeId);

// The functions below read a private fixed copy of `record`; they select the
// attribute either by type and attribute id, or as the (index+1)-th of the
// type met from `cursor` (0, or a cursor past the record, starts at the first
// attribute; the cursor is left on the attribute found).
bool IsAttrCompressIndex(int type, unsigned& cursor, int index, ByteSpan record, int bytesPerSector,
                         unsigned long long& lowestVcn, unsigned long long& highestVcn, unsigned long long& size);
// Resident values of the types 0x10, 0x30, 0x80, 0x90 and 0xB0, with one
// zero byte after; the size, 0 when there is none.
int GetAttrData(IDRFileSystem* fileSystem, int type, int attributeId, ByteSpan record, int bytesPerSector,
                DRByteBuffer& value);
int GetAttrDataIndex(IDRFileSystem* fileSystem, int type, unsigned& cursor, int index, ByteSpan record,
                     int bytesPerSector, DRByteBuffer& value);
// Every cluster of a non-resident 0x80 or 0xA0 attribute; 0, or -1.
long long GetAttrClusers(IDRFileSystem* fileSystem, int type, int attributeId, ByteSpan record, int bytesPerSector,
                         std::vector<unsigned long long>& clusters);
long long GetAttrClusersIndex(IDRFileSystem* fileSystem, int type, unsigned& cursor, int index, ByteSpan record,
                              int bytesPerSector, std::vector<unsigned long long>& clusters);
// Size of an attribute (0x10, 0x30, 0x80) for readers without a volume: the
// value of 0x10 and 0x30 always, of 0x80 when asked; for a non-resident one
// also the cluster size told from the record and the first run's cluster.
long long GetNtfsFileAttrPartition(int type, ByteSpan record, int bytesPerSector, bool wantValue, DRByteBuffer& value,
                                   bool fixup, unsigned long long& clusterBytes, unsigned long long& firstCluster);
// The same for one attribute; -1 when a non-resident one cannot be read.
long long ExtractDataPartition(const NTFS_ATTRIBUTE& attribute, ByteSpan record, bool wantValue, DRByteBuffer& value,
                               unsigned long long& clusterBytes, unsigned long long& firstCluster);
// ExtractRealAllocSize for the attribute at an offset of the record.
long long ExtractRealAllocSizeEx(unsigned int offset, ByteSpan record, unsigned long long clusterBytes);

}  // namespace NORV
