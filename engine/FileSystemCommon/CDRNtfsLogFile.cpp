/*
 * Turns the record pages of an NTFS log file into recovery records. GetFileInfoFromLogPage first
 * checks a page and restores its update sequence in place with CheckLogSequenceLogPage. It then
 * calls GetMftRecordFromLogPage repeatedly, each call copying the next "FILE" image found on an
 * 8-byte boundary into a zeroed 1024-byte buffer. ApplyImageFixups restores the image's own two
 * sector tails, and GetFileInfoFromMftRecord reads names, times and sizes from it through
 * GetNtfsFileAttrPartition. Each record that succeeds is allocated on the heap and appended to the
 * caller's vector. CDRNtfsLogFile only holds a capped copy of the page addresses.
 */
#include "FileSystemCommon/CDRNtfsLogFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ByteSpan.h"
#include "Common/DRByteBuffer.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

constexpr size_t kPage = CDRNtfsLogFile::kPageBytes;
constexpr size_t kStride = 512;
// 4096 / 512 gives 8 strides, and each ends in a two-byte tail that the update sequence guards.
constexpr size_t kStrides = kPage / kStride;
// These fields of the page header give the update-sequence offset and its word count. The count
// covers the sequence number plus one entry per stride.
constexpr size_t kUpdateOffset = 4;
constexpr size_t kUpdateCount = 6;
// An image starts on an 8-byte boundary and holds at least a record header.
constexpr int kMinImageBytes = 48;
constexpr int kLastImageStart = static_cast<int>(kPage) - kMinImageBytes - 1;  // 4047
// An 8-byte value that ends an image at any byte offset, as ImageLength tests it.
constexpr uint64_t kAttributeEnd = 0x11477982FFFFFFFFull;
// Every image is copied into, fixed up in and parsed from a buffer of this size.
constexpr int kImageBytes = 1024;

// Record image fields.
constexpr size_t kRecordUpdateOffset = 4;
constexpr size_t kRecordUpdateCount = 6;
constexpr size_t kRecordFlags = 0x16;
constexpr size_t kRecordNumber = 0x2C;
constexpr uint16_t kRecordInUse = 0x0001;
constexpr uint16_t kRecordDirectory = 0x0002;
// The update-sequence offsets an image may have, the same 42 to 55 range that eMftRecordCheck
// uses.
constexpr uint16_t kMinRecordUpdateOffset = 42;
constexpr uint16_t kMaxRecordUpdateOffset = 55;
// $STANDARD_INFORMATION and $FILE_NAME values.
constexpr long long kMinStandardInformation = 40;
constexpr size_t kStdCreate = 0;
constexpr size_t kStdModify = 8;
constexpr size_t kStdAccess = 0x18;
constexpr size_t kNameParent = 0;
constexpr size_t kNameCreate = 8;
constexpr size_t kNameModify = 0x10;
constexpr size_t kNameAccess = 0x20;
constexpr size_t kNameAllocated = 0x28;
constexpr size_t kNameReal = 0x30;
constexpr size_t kNameFlags = 0x38;
constexpr size_t kNameText = 66;
// A $FILE_NAME value must hold at least its fixed part before the name text at byte 66, and at
// most 1024 bytes.
constexpr long long kMinNameValue = 66;
constexpr long long kMaxNameValue = 1024;
constexpr size_t kMaxNameUnits = 512;
constexpr uint32_t kNameDirectoryFlag = 0x10000000;
// A file reference keeps the record number in its low 48 bits, with a sequence number above them.
constexpr uint64_t kLow48 = 0xFFFFFFFFFFFFull;
// $FILE_NAME sizes at or above 2^56 are taken as damage and not used.
constexpr uint64_t kMaxPlausibleSize = 1ull << 56;

constexpr uint64_t kPositionInLogFile = 5;
constexpr uint64_t kNameCodeUtf8 = 1;

// The bound is tested before memcmp, so the four compared bytes always lie inside the page.
bool IsFileAt(const unsigned char* page, size_t at)
{
    return at <= kPage - 4 && std::memcmp(page + at, "FILE", 4) == 0;
}

// Example: 13 becomes 16, and 16 stays 16.
size_t RoundUp8(size_t value) { return (value + 7) & ~size_t(7); }

// The image that starts at `start`: its length, or 0 when it runs into the
// page's end before it is whole (its rest lies in the next page).
size_t ImageLength(const unsigned char* page, size_t start, size_t destinationBytes)
{
    const ByteSpan p(page, kPage);
    // The search for the image's end starts at least 48 bytes in, rounded up to 8. Example: an
    // image at 104 is first tested for its end at 152.
    for (size_t at = RoundUp8(start + kMinImageBytes); at < kPage; ++at) {
        const size_t length = at - start;
        // A destination smaller than the distance so far caps the image, so a long image is cut to
        // the destination size rather than refused.
        if (length >= destinationBytes) return destinationBytes;
        if (at % 8 == 0 && IsFileAt(page, at)) return length;
        // The marker's own 8 bytes are not counted in the length.
        if (at <= kPage - 8 && ReadLe64(p, at) == kAttributeEnd) return length;
    }
    // When no end was found, an image that reaches the page end at exactly the destination size
    // still counts. Example: destination 1024 and start 3072.
    return kPage - start == destinationBytes ? destinationBytes : 0;
}

// Puts entries 1 and 2 of the update sequence back at bytes 510 and 1022. An image without the
// signature, with a word count other than 3, or with an offset outside 42 to 55 is left as it is.
void ApplyImageFixups(unsigned char* image)
{
    const ByteSpan r(image, kImageBytes);
    const uint16_t offset = ReadLe16(r, kRecordUpdateOffset);
    if (std::memcmp(image, "FILE", 4) != 0 || ReadLe16(r, kRecordUpdateCount) != 3 || offset < kMinRecordUpdateOffset ||
        offset > kMaxRecordUpdateOffset) {
        return;
    }
    std::memcpy(image + 510, image + offset + 2, 2);
    std::memcpy(image + 1022, image + offset + 4, 2);
}

std::string NameOf(ByteSpan value)
{
    // Reads UTF-16 little-endian units from byte 66 up to the end of the value, not up to a stored
    // name length. The caller guarantees at least 66 bytes, so the subtraction cannot wrap.
    // Example: a 90-byte value gives 12 units.
    const size_t units = std::min((value.size - kNameText) / 2, kMaxNameUnits);
    std::vector<unsigned short> text(units);
    for (size_t i = 0; i < units; ++i) text[i] = ReadLe16(value, kNameText + 2 * i);
    return WordUtf16toUtf8(text.data(), static_cast<int>(units));
}

}  // namespace

CDRNtfsLogFile::CDRNtfsLogFile(const unsigned long long* addresses, int count)
{
    if (!addresses || count <= 0) return;
    // If copying throws, the exception is recorded and the list left empty, so GetPageCount
    // reports 0.
    try {
        m_addresses.assign(addresses, addresses + std::min(count, kMaxPages));
    } catch (...) {
        // Without memory the scan goes on without the log file's pages.
        TarskBased::RecordCaughtException(TARSK_HERE);
        m_addresses.clear();
    }
}

long long CDRNtfsLogFile::GetPageBlockAddr(int index) const
{
    // Negative indexes are refused before the cast to size_t, which would turn them into huge
    // ones.
    if (index < 0 || static_cast<size_t>(index) >= m_addresses.size()) return -1;
    return static_cast<long long>(m_addresses[static_cast<size_t>(index)]);
}

int CheckLogSequenceLogPage(unsigned char* page, int length)
{
    if (!page || length < static_cast<int>(kPage) || std::memcmp(page, "RCRD", 4) != 0) return -1;
    const ByteSpan p(page, kPage);
    const size_t offset = ReadLe16(p, kUpdateOffset);
    const size_t count = ReadLe16(p, kUpdateCount);
    // The number and its entries, two bytes each, lie inside the page.
    if (offset > kPage - 2 || count > (kPage - 2 - offset) / 2) return -1;
    const uint16_t number = ReadLe16(p, offset);
    // Every one of the 8 stride tails must hold the sequence number. Stride i gets entry i+1, at
    // offset+2(i+1). With a count below 9, the later tails are still compared but keep the number.
    for (size_t i = 0; i < kStrides; ++i) {
        const size_t tail = i * kStride + kStride - 2;
        if (ReadLe16(p, tail) != number) return -1;
        if (i + 1 < count) std::memcpy(page + tail, page + offset + 2 * (i + 1), 2);
    }
    return 0;
}

int GetMftRecordFromLogPage(unsigned char* page, int length, unsigned char* destination, int destinationSize, int,
                            int start, int which, int& offset)
{
    if (!page || !destination || length < static_cast<int>(kPage) || start < 0 || start > kLastImageStart ||
        which < 0 || destinationSize <= 0) {
        return -1;
    }
    // Images are looked for only on 8-byte boundaries. Example: start 100 begins the search at
    // 104.
    size_t at = RoundUp8(static_cast<size_t>(start));
    // The loop passes over `which` matching signatures and stops on the next one. It fails once
    // the search passes 4047.
    for (int seen = 0;; at += 8) {
        if (at > static_cast<size_t>(kLastImageStart)) return -1;
        if (!IsFileAt(page, at)) continue;
        if (seen++ == which) break;
    }
    // ImageLength gives 0 for an image cut off by the page end, and such an image is not returned.
    const size_t imageLength = ImageLength(page, at, static_cast<size_t>(destinationSize));
    // The page header is never an image.
    if (imageLength == 0 || at == 0) return -1;
    std::memcpy(destination, page + at, imageLength);
    offset = static_cast<int>(at);
    // The return value is where the next search starts; GetFileInfoFromLogPage feeds it back as
    // start.
    return static_cast<int>(at + imageLength);
}

int GetFileInfoFromMftRecord(unsigned long long position, unsigned char* image, int length, int bytesPerSector,
                             tagLOGFILEINFO& out)
{
    // An image shorter than 48 bytes has no whole header to read the flags at 0x16 and the record
    // number at 0x2C from.
    if (!image || length < kMinImageBytes) return -1;
    const ByteSpan record(image, static_cast<size_t>(length));
    const uint16_t flags = ReadLe16(record, kRecordFlags);
    const uint32_t number = ReadLe32(record, kRecordNumber);
    unsigned long long clusterBytes = 0, firstCluster = 0;
    DRByteBuffer standard, name, data;
    // Fix-ups are not asked for here, because GetFileInfoFromLogPage has already applied the
    // image's own.
    const long long standardBytes = GetNtfsFileAttrPartition(kNtfsStandardInformation, record, bytesPerSector, true,
                                                             standard, false, clusterBytes, firstCluster);
    const long long nameBytes =
        GetNtfsFileAttrPartition(kNtfsFileName, record, bytesPerSector, true, name, false, clusterBytes, firstCluster);
    // No record is made without a $FILE_NAME value of 66 to 1024 bytes, nor for a name that
    // decodes to nothing.
    if (!name || nameBytes < kMinNameValue || nameBytes > kMaxNameValue) return -1;
    const ByteSpan n(name.get(), static_cast<size_t>(nameBytes));
    const std::string text = NameOf(n);
    if (text.empty()) return -1;

    DR_FILE_INFORMATION& info = out.info;
    // Times come from $STANDARD_INFORMATION when its value holds at least 40 bytes, and otherwise
    // from the copies kept in $FILE_NAME.
    if (standard && standardBytes >= kMinStandardInformation) {
        const ByteSpan s(standard.get(), static_cast<size_t>(standardBytes));
        info.CreateTime = ReadLe64(s, kStdCreate);
        info.ModifyTime = ReadLe64(s, kStdModify);
        info.AccessTime = ReadLe64(s, kStdAccess);
    } else {
        info.CreateTime = ReadLe64(n, kNameCreate);
        info.ModifyTime = ReadLe64(n, kNameModify);
        info.AccessTime = ReadLe64(n, kNameAccess);
    }
    SetInfoFlag(info.Flags, DRInfoFlag::FileType,
                (ReadLe32(n, kNameFlags) & kNameDirectoryFlag) != 0 ? kDRFileTypeFolder : kDRFileTypeFile);
    // With the directory bit masked off, only the in-use bit decides. Flags 0x0001 or 0x0003 mark
    // the file present, and 0x0000 or 0x0002 mark it deleted. Any other value sets neither.
    const uint16_t use = flags & static_cast<uint16_t>(~kRecordDirectory);
    if (use == kRecordInUse) SetInfoFlag(info.Flags, DRInfoFlag::IsFileDeleted, 0);
    if (use == 0) SetInfoFlag(info.Flags, DRInfoFlag::IsFileDeleted, 1);

    unsigned long long dataCluster = 0;
    // Only the size is asked for here, and dataCluster receives the cluster size that the record
    // implies.
    const long long dataBytes =
        GetNtfsFileAttrPartition(kNtfsData, record, bytesPerSector, false, data, false, dataCluster, firstCluster);
    // A failed lookup (-1) becomes the all-ones size. The fallback below leaves it in place, since
    // it replaces only 0.
    uint64_t size = dataBytes < 0 ? ~0ull : static_cast<uint64_t>(dataBytes);
    const uint64_t allocated = ReadLe64(n, kNameAllocated);
    const uint64_t real = ReadLe64(n, kNameReal);
    // A $DATA size of 0 is replaced from $FILE_NAME when its sizes are plausible: the real size if
    // it is nonzero, else the run total, else the allocated size. Example: real 0, allocated 8192
    // and runs covering 4096 give 4096.
    if (size == 0 && (allocated != 0 || real != 0) && allocated < kMaxPlausibleSize && real < kMaxPlausibleSize) {
        // The run total needs the cluster size the $DATA lookup told.
        const long long runs = dataCluster != 0 ? GetNtfsRealAllocSizeEx(dataCluster, kNtfsData, record) : -1;
        size = real != 0 ? real : runs > 0 ? static_cast<uint64_t>(runs) : allocated;
    }
    out.name = text;
    info.FileSize = size;
    info.FilePosition = position;
    out.mftNumber = number;
    // The parent's record number, without its sequence number.
    out.parentNumber = ReadLe64(n, kNameParent) & kLow48;
    SetInfoFlag(info.Flags, DRInfoFlag::FilePositionType, kPositionInLogFile);
    return 0;
}

int GetFileInfoFromLogPage(unsigned long long base, unsigned char* page, int length, std::vector<tagLOGFILEINFO*>* out,
                           int bytesPerSector)
{
    // The page check must come first, because it restores in place the sector tails that images
    // crossing a 512-byte boundary read.
    if (!page || length <= 0 || !out || CheckLogSequenceLogPage(page, length) != 0) return -1;
    // Each image found moves the search past it, so the walk ends within the page.
    for (int next = 0; next >= 0 && next < length;) {
        // A fresh zeroed buffer is used for each image, so the unused rest of the 1024 bytes holds
        // zeros, not bytes from the previous image.
        unsigned char image[kImageBytes] = {};
        int imageOffset = -1;
        // Asking for image 0 from the previous end always takes the next image in the page.
        next = GetMftRecordFromLogPage(page, length, image, kImageBytes, 0, next, 0, imageOffset);
        if (next < 0 || imageOffset < 0) break;
        ApplyImageFixups(image);
        tagLOGFILEINFO record;
        record.info.FileIndex = ~0ull;
        record.info.ParentPosition = ~0ull;
        SetInfoFlag(record.info.Flags, DRInfoFlag::FileNameCodeType, kNameCodeUtf8);
        record.made = true;
        // The image's position is the page's base address plus its offset in the page.
        if (GetFileInfoFromMftRecord(base + static_cast<unsigned>(imageOffset), image, kImageBytes, bytesPerSector,
                                     record) == 0) {
            // The record is released from the unique_ptr only after push_back succeeds, so a
            // push_back that throws frees it. From then on the pointer lives only in `out`.
            std::unique_ptr<tagLOGFILEINFO> made(new tagLOGFILEINFO(std::move(record)));
            out->push_back(made.get());
            made.release();
        }
    }
    // The result is 0 even when no image in the page was usable.
    return 0;
}

}  // namespace NORV
