/*
 * Builds NTFS record bytes as they sit in log pages. LogRecordImage makes a sealed test file
 * record with standard information, a file name and, for files, resident data. LogRecordPage
 * copies such images at chosen offsets into a 4096-byte RCRD page, then applies the update
 * sequence array over its eight 512-byte sectors.
 */
#include "NtfsLogPageBytes.h"

#include <algorithm>
#include <cstring>

#include "FileSystemCommon/CDRMftRecord.h"
#include "NtfsRecordBytes.h"
#include "PutBytes.h"

std::vector<uint8_t> LogRecordImage(const std::string& name, uint32_t number, uint16_t flags, uint64_t parent,
                                    size_t dataBytes, bool directory)
{
    tagTestRecord r = MakeTestRecord();
    std::vector<uint8_t> standard(72, 0);
    PutLe64(standard, 0, 0x01D0000000000001ull);     // created
    PutLe64(standard, 8, 0x01D0000000000002ull);     // modified
    PutLe64(standard, 0x18, 0x01D0000000000003ull);  // accessed
    AddResident(r, NORV::kNtfsStandardInformation, standard);
    // The parent reference carries sequence number 3 in its top 16 bits.
    std::vector<uint8_t> fileName = FileNameValue(name, 1, 0, 0, parent | (3ull << 48));
    // Sets the directory bit in the file name's attribute flags.
    if (directory) PutLe32(fileName, 0x38, 0x10000000);
    AddResident(r, NORV::kNtfsFileName, fileName);
    if (!directory) AddResident(r, NORV::kNtfsData, std::vector<uint8_t>(dataBytes, 'd'));
    // Flags and the record number are set before sealing, so the seal covers them.
    PutLe16(r.bytes, 0x16, flags);
    PutLe32(r.bytes, 0x2C, number);
    SealTestRecord(r);
    return r.bytes;
}

std::vector<uint8_t> LogRecordPage(const std::vector<std::pair<size_t, std::vector<uint8_t>>>& images)
{
    constexpr size_t kPage = 4096;
    std::vector<uint8_t> page(kPage, 0);
    std::memcpy(page.data(), "RCRD", 4);
    PutLe16(page, 4, kLogPageUsaOffset);
    // Nine entries: the sequence value, then one saved word for each of the eight sectors.
    PutLe16(page, 6, 9);
    for (const auto& image : images) {
        std::copy(image.second.begin(), image.second.end(), page.begin() + static_cast<long>(image.first));
    }
    PutLe16(page, kLogPageUsaOffset, kLogPageSequence);
    // Images are copied first, so their bytes are the ones saved. Each sector's last two bytes go
    // into the array and are replaced by the sequence value, for a reader to check and restore.
    for (size_t i = 0; i < 8; ++i) {
        const size_t tail = i * 512 + 510;
        page[kLogPageUsaOffset + 2 + 2 * i] = page[tail];
        page[kLogPageUsaOffset + 3 + 2 * i] = page[tail + 1];
        PutLe16(page, tail, kLogPageSequence);
    }
    return page;
}
