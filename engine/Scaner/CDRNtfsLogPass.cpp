/*
 * Collects the MFT record images found in the log's pages, then weighs them against the record
 * table and files the chosen ones. Collect turns each 4096-byte page index into a device byte
 * address through the stream's sectors and builds the page list. It then reads every page with a
 * known address; ReadPage keeps a page's images, keyed by that address, only when the page starts
 * with "RCRD" and parses without error. ForEachImage replays the kept images in page order. Judge
 * must come before Revive: Judge sets or clears each image's made flag and may fill empty slots,
 * and Revive files only images whose flag is set.
 */
#include "Scaner/CDRNtfsLogPass.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/CDRNtfsFolderTree.h"
#include "Scaner/CDRNtfsRecordTable.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

constexpr uint64_t kPageBytes = CDRNtfsLogFile::kPageBytes;
// All bits set; marks a page whose sector the stream could not give.
constexpr uint64_t kNone = ~0ull;
// Pages are read through a cache of this size, so the device is read in
// large pieces while the log is never held whole.
constexpr int kReadCacheBytes = 1 << 20;
// The images in log records are 1024-byte records over 512-byte strides,
// whatever the volume's sector size.
constexpr int kImageStrideBytes = 512;
constexpr size_t kMaxNameBytes = 4096;

// Empty when GetFileName reports failure; the buffer is one byte longer than the limit passed, so
// a name that fills the limit still ends in a zero.
std::string NameOf(IDRFileInfo& record)
{
    std::vector<char> name(kMaxNameBytes + 1, 0);
    if (record.GetFileName(name.data(), static_cast<int>(kMaxNameBytes)) != 0) return std::string();
    return std::string(name.data());
}

uint64_t TypeOf(const tagLOGFILEINFO& image) { return GetInfoFlag(image.info.Flags, DRInfoFlag::FileType); }

// A name shorter than two characters compares unequal, so empty and one-letter names give false.
bool StartsWithRecycled(const std::string& name) { return name.compare(0, 2, "$R") == 0; }

// Null when CreateFileInfo fails; Adopt takes the returned reference without adding one.
CDRRefPtr<IDRFileInfo> RecordOf(const tagLOGFILEINFO& image)
{
    const int type = static_cast<int>(TypeOf(image));
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type));
    if (!record) return record;
    record->SetFileInfo(&image.info, sizeof(image.info));
    record->SetFileType(type);
    record->SetFileName(image.name.c_str(), static_cast<int>(image.name.size()));
    return record;
}

// A slot filled from an image gets the image's own number and parent, so
// that it can be filed under its logged parent.
void PlaceImage(CDRNtfsRecordTable& table, uint64_t number, const tagLOGFILEINFO& image, CDRRefPtr<IDRFileInfo> record)
{
    table.SetRecord(number, std::move(record));
    // A parent number outside the table falls back to the record's own number; with Count 100,
    // parent 250 of record 7 is stored as 7.
    table.SetParentOf(number, static_cast<uint32_t>(image.parentNumber < table.Count() ? image.parentNumber : number));
    // Number and index are filled with the slot's own number only when they are still unset.
    if (table.NumberOf(number) == 0) table.SetNumberOf(number, static_cast<uint32_t>(number));
    if (table.IndexOfNumber(number) == CDRNtfsRecordTable::kNoIndex) {
        table.SetIndexOfNumber(number, static_cast<uint32_t>(number));
    }
}

}  // namespace

bool CDRNtfsLogPass::Collect(IDRFileStream& data, uint64_t dataBytes, uint64_t limitBytes, int bytesPerSector)
{
    const uint64_t bytes = std::min({dataBytes, limitBytes, static_cast<uint64_t>(std::max(data.GetSize(), 0ll))});
    // Rounds up to whole pages, capped at kMaxPages: 10000 bytes give 3 pages.
    const uint64_t pages = std::min<uint64_t>((bytes + kPageBytes - 1) / kPageBytes, CDRNtfsLogFile::kMaxPages);
    // No pages, or no usable sector size, is success with nothing collected.
    if (pages == 0 || bytesPerSector <= 0) return true;
    const uint64_t sectorBytes = static_cast<unsigned>(bytesPerSector);
    const bool made = TarskBased::Guarded(TARSK_HERE, false, [&] {
        std::vector<unsigned long long> addresses(static_cast<size_t>(pages), kNone);
        for (uint64_t k = 0; k < pages; ++k) {
            const long long sector = data.GetSector(static_cast<long long>(k * kPageBytes));
            // The page's offset inside its sector is added when sectors exceed a page: with
            // 8192-byte sectors, page 3 adds 12288 % 8192 = 4096.
            if (sector >= 0) addresses[k] = static_cast<uint64_t>(sector) * sectorBytes + k * kPageBytes % sectorBytes;
        }
        m_logFile.reset(new CDRNtfsLogFile(addresses.data(), static_cast<int>(pages)));
        return true;
    });
    // The only failure Collect reports; unreadable pages later are just skipped.
    if (!made) return false;
    data.SetTmpBufferSize(kReadCacheBytes);
    std::vector<unsigned char> page(kPageBytes);
    for (int k = 0; k < m_logFile->GetPageCount(); ++k) {
        const long long address = m_logFile->GetPageBlockAddr(k);
        // Pages whose sector was unknown are never read.
        if (address != -1) ReadPage(data, static_cast<uint64_t>(k), static_cast<uint64_t>(address), page);
    }
    return true;
}

void CDRNtfsLogPass::ReadPage(IDRFileStream& data, uint64_t pageIndex, uint64_t address,
                              std::vector<unsigned char>& page)
{
    // The stream is read at the page's offset inside the log's data, while the device address only
    // keys the results.
    if (data.Read(static_cast<long long>(pageIndex * kPageBytes), page.data(), kPageBytes) != 0 ||
        std::memcmp(page.data(), "RCRD", 4) != 0) {
        return;
    }
    std::vector<tagLOGFILEINFO*> found;
    const int result = GetFileInfoFromLogPage(address, page.data(), kPageBytes, &found, kImageStrideBytes);
    PageRecords records;
    // Images are taken into owning pointers before the result is checked, so those of a failed
    // page are released with `records`.
    for (tagLOGFILEINFO* image : found) records.emplace_back(image);
    if (result < 0) return;
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        // A second page at the same address replaces the first one's images.
        m_pageRecords[address] = std::move(records);
        return 0;
    });
}

template <class Visit>
void CDRNtfsLogPass::ForEachImage(Visit visit)
{
    if (!m_logFile) return;
    for (int k = 0; k < m_logFile->GetPageCount(); ++k) {
        const long long address = m_logFile->GetPageBlockAddr(k);
        // Pages never read, or read but rejected, have no entry and are passed over.
        const auto page = address == -1 ? m_pageRecords.end() : m_pageRecords.find(static_cast<uint64_t>(address));
        if (page == m_pageRecords.end()) continue;
        for (const std::unique_ptr<tagLOGFILEINFO>& image : page->second) visit(k, *image);
    }
}

void CDRNtfsLogPass::Judge(CDRNtfsRecordTable& table, CDRTaskCtrl* task)
{
    // Without a task Judge does nothing at all, not just skips progress.
    if (!m_logFile || !task || !table.Ready()) return;
    const unsigned long long pages = static_cast<unsigned long long>(m_logFile->GetPageCount());
    task->SetTaskSubStep(task->GetTaskSubStep() + 1);
    task->SetTaskCount(pages);
    task->SetTaskLeft(pages);
    ForEachImage([&](int page, tagLOGFILEINFO& image) {
        // Counts down by page index: page 0 of 10 leaves 10, page 9 leaves 1.
        task->SetTaskLeft(pages - static_cast<unsigned long long>(page));
        const uint64_t number = image.mftNumber;
        // Images numbered beyond the table are ignored.
        if (number >= table.Count()) return;
        IDRFileInfo* current = table.Record(number);
        const bool imageIsFile = TypeOf(image) == kDRFileTypeFile;
        if (!current) {
            if (!imageIsFile) {
                // The folder rebuild files it from its slot; reviving it
                // again would show it twice.
                CDRRefPtr<IDRFileInfo> record = RecordOf(image);
                if (record) PlaceImage(table, number, image, record);
                // Set true only when no record could be made; a placed image is not filed again by
                // Revive.
                image.made = !record;
            }
            // A file image over an empty slot keeps whatever made flag it already had.
            return;
        }
        const bool currentIsFile = current->GetFileType() == kDRFileTypeFile;
        const std::string currentName = NameOf(*current);
        // Same name as the current record: the image adds nothing. A current folder "$RAB12CD"
        // with image "Photos" is kept; a current file with another name keeps its flag.
        if (currentName == image.name) {
            image.made = false;
        } else if (!currentIsFile) {
            // A folder moved into the recycle bin is renamed "$R...": its old
            // image shows where it was.
            image.made = StartsWithRecycled(currentName) && !StartsWithRecycled(image.name);
        }
        // Whenever both are files, the image takes the current record's attributes and file
        // position, whatever its made flag.
        if (currentIsFile && imageIsFile) {
            SetInfoFlag(image.info.Flags, DRInfoFlag::FileAttr, current->GetFileAttr());
            image.info.FilePosition = current->GetFilePosition();
        }
    });
    task->SetTaskLeft(0);
}

void CDRNtfsLogPass::Revive(CDRNtfsRecordTable& table, CDRNtfsFolderTree& tree)
{
    if (!table.Ready()) return;
    ForEachImage([&](int, tagLOGFILEINFO& image) {
        const uint64_t number = image.mftNumber;
        if (!image.made || number >= table.Count()) return;
        const bool folder = TypeOf(image) != kDRFileTypeFile;
        // A folder's folder id is saved and cleared before filing; afterwards the slot takes the
        // image's new id only if it had one before.
        const uint64_t formerId = folder ? table.FolderDataId(number) : CDRNtfsRecordTable::kNoId;
        if (folder) table.ClearFolderDataId(number);
        CDRRefPtr<IDRFileInfo> record = RecordOf(image);
        if (!record) return;
        PlaceImage(table, number, image, record);
        tree.Insert(number);
        // Filing gave no id, so the slot is emptied rather than left holding an unfiled record.
        if (record->GetFileID() == CDRNtfsRecordTable::kNoId) {
            table.ClearRecord(number);
            return;
        }
        if (folder && formerId != CDRNtfsRecordTable::kNoId) table.SetFolderDataId(number, record->GetFileID());
    });
}

void CDRNtfsLogPass::Clear()
{
    // After this Judge and Revive return without work until Collect runs again.
    m_logFile.reset();
    m_pageRecords.clear();
}

}  // namespace NORV
