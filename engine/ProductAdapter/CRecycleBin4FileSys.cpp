/*
 * Finds the recycle-bin folders among the direct children of one top-level path-tree item, renames
 * them to the recycle-bin label, and lists their recycled items again under their former folders
 * below the first one found. AddRecycleBinTreeItems runs the steps in a fixed order. First it
 * collects pairs of recycled item and record file into m_riItems and m_info2Items. Then it reads
 * each record's former path into m_pathEntries and sorts those entries. Last, PlaceEntry turns
 * each path into a chain of tree items, and CopyRecycleBinItem copies recycled folders' contents.
 * UnInit empties the collections at the end and again in the destructor.
 */
#include "ProductAdapter/CRecycleBin4FileSys.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "ByteSpan/ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/CDRFat32DirEntryView.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// Version 2 needs the 24-byte header plus its 4-byte unit count; version 1 is 24 + 520 bytes.
constexpr size_t kIndexMinBytes = 28;
constexpr size_t kIndexV1Bytes = 544;
constexpr size_t kIndexPathOffset = 24;
constexpr size_t kIndexV2PathOffset = 28;
constexpr size_t kIndexV1PathUnits = 260;
constexpr size_t kInfo2HeaderBytes = 20;
constexpr size_t kInfo2ShortRecord = 280;
constexpr size_t kInfo2LongRecord = 800;
constexpr size_t kInfo2AnsiPathBytes = 260;
constexpr size_t kInfo2WidePathUnits = 129;
constexpr size_t kReadChunkBytes = 1024 * 1024;
// Recorded sizes above 2^48 are set to 0 on copied records.
constexpr uint64_t kLargestCopiedSize = 1ull << 48;
constexpr uint64_t kTypeCodeAllOnes = 0x7F;
// Items a recycled folder's copy may add: a bound against a damaged tree.
constexpr size_t kMaxCopiedItems = 1u << 20;

std::string Lower(std::string text)
{
    MakeCStringLower(text);
    return text;
}

// count UTF-16 units at offset, read little-endian, as UTF-8 up to the first zero.
std::string Utf16At(ByteSpan bytes, size_t offset, size_t count)
{
    std::vector<unsigned short> units(count);
    for (size_t i = 0; i < count; ++i) units[i] = ReadLe16(bytes, offset + 2 * i);
    // A count of 0 gives an empty string without calling the converter.
    return count ? WordUtf16toUtf8(units.data(), static_cast<int>(count)) : std::string();
}

// The number from the third character of an earlier-kind name ("Dc5.jpg"
// gives 5), read as strtol would; 0 without a digit. Values that do not fit
// in 32 bits give 0.
long long Info2Number(const std::string& name)
{
    // The first two characters ("Dc", "Da", ...) are skipped; "desktop.ini" gives 0 here and is
    // dropped by the caller.
    size_t i = 2;
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i]))) ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    long long n = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        n = n * 10 + (name[i] - '0');
        // Each step starts from at most UINT32_MAX, so n * 10 + 9 cannot overflow long long before
        // this check; "Dc-3.txt" gives -3, which the caller rejects as below 1.
        if (n > UINT32_MAX) return 0;
    }
    return negative ? -n : n;
}

// A deleted FAT entry's first letter is lost: the scan names it with a placeholder.
bool IsLaterKindRecycledName(const std::string& name)
{
    // "$RAB12.txt" (recycled item) and "$IAB12.txt" (its record) share the key "AB12.txt" after
    // the first two characters.
    return name.size() >= 3 && (name[0] == '$' || name[0] == CDRFat32DirEntryView::kLostFirstLetter) &&
           (name[1] == 'R' || name[1] == 'I');
}

}  // namespace

CRecycleBin4FileSys::CRecycleBin4FileSys(ITreeCtrl* pathTree, void* topItem, ITreeCtrl* deletedTree,
                                         CDRProductAdapter* adapter)
    : m_adapter(CDRRefPtr<CDRProductAdapter>::Share(adapter)),
      m_pathTree(pathTree),
      m_topItem(topItem),
      m_deletedTree(deletedTree)
{
}

// Clearing is repeated after AddRecycleBinTreeItems has cleared; clearing empty containers does
// nothing.
CRecycleBin4FileSys::~CRecycleBin4FileSys() { UnInit(); }

int CRecycleBin4FileSys::AddRecycleBinTreeItems()
{
    // Nothing is touched without a path tree, top item or adapter.
    if (!m_pathTree || !m_topItem || !m_adapter) return -1;
    FindTreeItems();
    for (void* folder : m_earlierKindFolders) GetItemsS15Item(folder, kRecycleBinEarlierKind);
    for (void* folder : m_laterKindFolders) GetItemsS15Item(folder, kRecycleBinLaterKind);
    // The pairs in m_riItems are spent here and cleared, so this must follow the two collecting
    // loops.
    RIFileItems2AllPathFileInfo();
    Info2Items2AllPathFileInfo();
    // PlaceEntry reuses folder items only from the entry placed just before, so the order set here
    // decides which former paths share tree items.
    std::stable_sort(m_pathEntries.begin(), m_pathEntries.end(), CompareFuncRecycleBin);
    GetRecycleBinFolderNodes();
    UnInit();
    return 0;
}

// ---- Record files ----

int CRecycleBin4FileSys::GetAllFilePathFromRecycleWin7(const uint8_t* data, size_t size, std::string& path)
{
    if (!data || size < kIndexMinBytes) return -1;
    const ByteSpan bytes(data, size);
    // A former size of all ones marks the record invalid.
    if (ReadLe64(bytes, 8) == ~0ull) return -1;
    const uint64_t units = ReadLe32(bytes, 24);
    // Example: n = 10 and 48 bytes is 28 + 20, so version 2; a 544-byte file with bytes 26 and 27
    // zero holds an n below 65536, so it is read as version 2 too.
    const bool version2 =
        size == kIndexV2PathOffset + 2 * units || (size == kIndexV1Bytes && bytes.data[26] == 0 && bytes.data[27] == 0);
    if (version2) {
        // The unit count is capped to what the buffer holds: 544 bytes with n = 300 gives (544 -
        // 28) / 2 = 258 units.
        path = Utf16At(bytes, kIndexV2PathOffset, std::min<uint64_t>(units, (size - kIndexV2PathOffset) / 2));
    } else {
        // A version-1 file shorter than 544 bytes gives fewer than 260 units; the 28-byte minimum
        // leaves at least 2.
        path = Utf16At(bytes, kIndexPathOffset, std::min(kIndexV1PathUnits, (size - kIndexPathOffset) / 2));
    }
    return 0;
}

long long CRecycleBin4FileSys::GetAllFilePathFromInfo2(const uint8_t* data, size_t size, uint32_t n, std::string& path,
                                                       uint32_t& recordNumber)
{
    if (!data || size < kInfo2HeaderBytes || n == 0) return -1;
    const ByteSpan bytes(data, size);
    const uint64_t count = ReadLe32(bytes, 4);
    if (n > count) return -1;
    // 64-bit products of 32-bit factors cannot wrap.
    const uint64_t recordBytes =
        size < kInfo2HeaderBytes + kInfo2LongRecord * count ? kInfo2ShortRecord : kInfo2LongRecord;
    // n is 1-based: record 2 of 280 bytes starts at 20 + 280 = 300.
    const uint64_t start = kInfo2HeaderBytes + (n - 1) * recordBytes;
    if (!bytes.Fits(start, recordBytes)) return -1;
    const ByteSpan record = bytes.Sub(start, recordBytes);
    const uint32_t formerSize = ReadLe32(record, 276);
    if (formerSize == UINT32_MAX) return -1;
    // The caller compares this with n to reject a record that sits at the wrong place.
    recordNumber = ReadLe32(record, 260);
    if (recordBytes == kInfo2LongRecord) {
        path = Utf16At(record, kInfo2ShortRecord, kInfo2WidePathUnits);
    } else {
        const char* ansi = reinterpret_cast<const char*>(record.data);
        // strnlen keeps an unterminated 8-bit path within its 260-byte field.
        path.assign(ansi, strnlen(ansi, kInfo2AnsiPathBytes));
    }
    // A valid size is at most UINT32_MAX - 1, so it is never negative and never mistaken for -1.
    return formerSize;
}

int CRecycleBin4FileSys::ReadFileBuffer(unsigned long long id, size_t maxBytes, std::vector<uint8_t>& data)
{
    const Record record = Record::Adopt(m_adapter->GetFileInfo(id));
    const CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(m_adapter->GetStream(id));
    if (!record || !stream) return -1;
    // Only the first min(file size, maxBytes) bytes are read.
    const size_t size = static_cast<size_t>(std::min<unsigned long long>(record->GetFileSize(), maxBytes));
    std::vector<uint8_t> bytes(size, 0);
    for (size_t done = 0; done < size;) {
        const size_t piece = std::min(kReadChunkBytes, size - done);
        // A nonzero Read result aborts the whole read; data keeps its old contents because the
        // swap below is skipped.
        if (stream->Read(static_cast<long long>(done), bytes.data() + done, static_cast<unsigned int>(piece)) != 0)
            return -1;
        done += piece;
    }
    data.swap(bytes);
    return 0;
}

// ---- Finding the recycle-bin folders and their items ----

std::string CRecycleBin4FileSys::ItemName(void* item, int64_t& id)
{
    // id stays kRecycleNoId unless a record is found, so callers test id, not the name, to know
    // whether the name is real.
    id = kRecycleNoId;
    auto* data = static_cast<tagPATH_ITEM_DATA*>(m_pathTree->GetItemData(item));
    if (!data || data->fileId == kRecycleNoId) return std::string();
    const Record record = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(data->fileId)));
    if (!record) return std::string();
    id = data->fileId;
    return RecordNameUtf8(record.Get());
}

int CRecycleBin4FileSys::FindTreeItems()
{
    if (!m_topItem || !m_deletedTree) return -1;
    for (void* child = m_pathTree->GetChildItem(m_topItem); child; child = m_pathTree->GetNextSiblingItem(child)) {
        int64_t id = kRecycleNoId;
        // Lower-casing lets "RECYCLER", "Recycled" and "$Recycle.Bin" match.
        const std::string name = Lower(ItemName(child, id));
        if (id == kRecycleNoId) continue;
        if (name == "$recycle.bin")
            m_laterKindFolders.push_back(child);
        else if (name == "recycler" || name == "recycled")
            m_earlierKindFolders.push_back(child);
        else
            continue;
        // Only matched folders are marked; every other child reaches the continue above.
        MarkRecycleBinFolder(child);
    }
    return 0;
}

void CRecycleBin4FileSys::MarkRecycleBinFolder(void* item)
{
    // The first marked folder becomes the parent of the former-folder tree.
    if (!m_recycleBinItem) m_recycleBinItem = item;
    std::string label = GetNodeLabel(kLabelRecycleBin);
    auto* data = static_cast<tagPATH_ITEM_DATA*>(m_pathTree->GetItemData(item));
    // data is not null here: ItemName gave a valid id only for an item with data.
    const Record record = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(data->fileId)));
    if (record) record->SetFileName(label.c_str(), 0);
    m_pathTree->SetItemText(item, &label[0]);
    // The same item may be mirrored in the deleted tree; its text is changed too.
    if (data->deletedMirror) m_deletedTree->SetItemText(data->deletedMirror, &label[0]);
}

int CRecycleBin4FileSys::GetItemsS15Item(void* folder, E_RECYCLE_BIN_TYPE kind)
{
    if (!folder) return -1;
    std::vector<void*> userFolders;
    for (void* child = m_pathTree->GetChildItem(folder); child; child = m_pathTree->GetNextSiblingItem(child)) {
        int64_t id = kRecycleNoId;
        // compare(0, 5, ...) compares a shorter name whole, so "S-1" does not match.
        if (ItemName(child, id).compare(0, 5, "S-1-5") == 0) userFolders.push_back(child);
    }
    // Without per-user folders, the recycle-bin folder itself is scanned.
    if (userFolders.empty()) userFolders.push_back(folder);
    for (void* user : userFolders) {
        if (kind == kRecycleBinLaterKind)
            GetRIFileItemsFromRecycleWin7(user);
        else
            GetItemsRecycleInfo2(user);
    }
    return 0;
}

void CRecycleBin4FileSys::AddLaterKindName(const std::string& name, int64_t id, void* folderItem, bool subFolder)
{
    if (!IsLaterKindRecycledName(name)) return;
    const bool recycled = name[1] == 'R';
    const auto found = m_riItems.find(name.substr(2));
    if (found == m_riItems.end()) {
        RECYCLEBIN_RI_FILE_ITEM entry;
        entry.folderItem = folderItem;
        (recycled ? entry.itemId : entry.recordId) = subFolder && !recycled ? kRecycleNoId : id;
        m_riItems.emplace(name.substr(2), entry);
        return;
    }
    RECYCLEBIN_RI_FILE_ITEM& entry = found->second;
    if (recycled) {
        entry.itemId = id;
        // Only a recycled folder's tree item is kept; files arrive with a null folderItem.
        if (subFolder) entry.folderItem = folderItem;
    } else if (!subFolder) {
        // A later name with the same key overwrites the earlier id.
        entry.recordId = id;
    }
}

int CRecycleBin4FileSys::GetRIFileItemsFromRecycleWin7(void* folder)
{
    // Child tree items are folders (subFolder true); the folder's file links below are files.
    for (void* child = m_pathTree->GetChildItem(folder); child; child = m_pathTree->GetNextSiblingItem(child)) {
        int64_t id = kRecycleNoId;
        const std::string name = ItemName(child, id);
        if (id != kRecycleNoId) AddLaterKindName(name, id, child, true);
    }
    auto* data = static_cast<tagPATH_ITEM_DATA*>(m_pathTree->GetItemData(folder));
    for (tagFILE_LINK* link = data ? data->files : nullptr; link; link = link->next) {
        const Record record = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(link->fileId)));
        if (record) AddLaterKindName(RecordNameUtf8(record.Get()), link->fileId, nullptr, false);
    }
    return 0;
}

int CRecycleBin4FileSys::GetItemsRecycleInfo2(void* folder)
{
    RECYCLEBIN_INFO2_FILE_ITEM bin;
    const auto add = [&bin](const std::string& name, int64_t id, void* folderItem) {
        // Names shorter than 3 characters are skipped.
        if (name.size() < 3) return;
        if (name == "INFO2") {
            // Only the first "INFO2" of the folder counts.
            if (bin.info2Id == kRecycleNoId) bin.info2Id = id;
            return;
        }
        const long long n = Info2Number(name);
        if (n < 1) return;
        // Keyed by number: a number from the disk never sizes an array.
        bin.items[static_cast<uint32_t>(n)] = {static_cast<uint32_t>(n), folderItem, id};
    };
    for (void* child = m_pathTree->GetChildItem(folder); child; child = m_pathTree->GetNextSiblingItem(child)) {
        int64_t id = kRecycleNoId;
        const std::string name = ItemName(child, id);
        if (id != kRecycleNoId) add(name, id, child);
    }
    auto* data = static_cast<tagPATH_ITEM_DATA*>(m_pathTree->GetItemData(folder));
    for (tagFILE_LINK* link = data ? data->files : nullptr; link; link = link->next) {
        const Record record = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(link->fileId)));
        if (record) add(RecordNameUtf8(record.Get()), link->fileId, nullptr);
    }
    // A folder without "INFO2" is still stored; Info2Items2AllPathFileInfo skips it.
    m_info2Items.push_back(std::move(bin));
    return 0;
}

// ---- Former-path entries ----

void CRecycleBin4FileSys::AddEntryIfExtensionsMatch(const std::string& path, int64_t id, void* folderItem)
{
    const Record item = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(id)));
    if (!item) return;
    PATH_FDT_FILEINFO entry;
    std::string extension;
    // The former path gives the displayed name and the extension to compare.
    GetNameFromFilePath(path, entry.name, extension);
    // A record that names another kind of file belongs to another item.
    if (Lower(extension) != Lower(ExtensionOf(RecordNameUtf8(item.Get())))) return;
    entry.path = path;
    entry.id = id;
    entry.folderItem = folderItem;
    m_pathEntries.push_back(std::move(entry));
}

int CRecycleBin4FileSys::RIFileItems2AllPathFileInfo()
{
    for (const auto& pair : m_riItems) {
        const RECYCLEBIN_RI_FILE_ITEM& pairing = pair.second;
        // Only complete pairs of item and record are used.
        if (pairing.itemId == kRecycleNoId || pairing.recordId == kRecycleNoId) continue;
        std::vector<uint8_t> bytes;
        std::string path;
        if (ReadFileBuffer(static_cast<unsigned long long>(pairing.recordId), kMaxRecordFileBytes, bytes) != 0 ||
            GetAllFilePathFromRecycleWin7(bytes.data(), bytes.size(), path) != 0)
            continue;
        AddEntryIfExtensionsMatch(path, pairing.itemId, pairing.folderItem);
    }
    m_riItems.clear();
    return 0;
}

int CRecycleBin4FileSys::Info2Items2AllPathFileInfo()
{
    for (const RECYCLEBIN_INFO2_FILE_ITEM& bin : m_info2Items) {
        if (bin.info2Id == kRecycleNoId) continue;
        std::vector<uint8_t> bytes;
        if (ReadFileBuffer(static_cast<unsigned long long>(bin.info2Id), kMaxInfo2Bytes, bytes) != 0) continue;
        for (const auto& pair : bin.items) {
            const RECYCLEBIN_INFO2_ID_ITEMS& item = pair.second;
            std::string path;
            uint32_t number = 0;
            // Example: "Dc5.jpg" needs record 5, at 20 + 4 x 280 = 1140 with short records, to
            // hold 5 at its offset 260.
            if (GetAllFilePathFromInfo2(bytes.data(), bytes.size(), item.number, path, number) < 0 ||
                number != item.number)
                continue;
            AddEntryIfExtensionsMatch(path, item.id, item.folderItem);
        }
    }
    return 0;
}

// ---- The tree of former folders ----

bool CRecycleBin4FileSys::IsFolder(int64_t id)
{
    // No id, no adapter or no record counts as a folder.
    if (id == kRecycleNoId || !m_adapter) return true;
    const Record record = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(id)));
    return !record || record->IsFolder() == 1;
}

int CRecycleBin4FileSys::GetRecycleBinFolderNodes()
{
    // Nothing is built when FindTreeItems marked no recycle-bin folder.
    if (!m_recycleBinItem) return 0;
    // previous holds the components of the entry placed last, across the whole loop.
    std::vector<RECYCLE_FDT_FILEINFO> previous;
    for (const PATH_FDT_FILEINFO& entry : m_pathEntries) PlaceEntry(entry, previous);
    return 0;
}

void CRecycleBin4FileSys::PlaceEntry(const PATH_FDT_FILEINFO& entry, std::vector<RECYCLE_FDT_FILEINFO>& previous)
{
    std::vector<RECYCLE_FDT_FILEINFO> components;
    // A path that AddRecyclebinFolderNodes cannot split is skipped.
    if (AddRecyclebinFolderNodes(components, entry.path) != 0) return;
    const bool recycledFolder = IsFolder(entry.id);
    // The last component is the recycled item itself, shown under its former name.
    RECYCLE_FDT_FILEINFO& last = components.back();
    last.id = entry.id;
    last.name = entry.name;
    // Only a recycled folder keeps its tree item as the source to copy from.
    if (recycledFolder) last.folderItem = entry.folderItem;

    for (size_t j = 0; j < components.size(); ++j) {
        RECYCLE_FDT_FILEINFO& component = components[j];
        // The first component, and any whose parent has no item, goes under the recycle-bin item.
        void* parent = j > 0 && components[j - 1].item ? components[j - 1].item : m_recycleBinItem;
        // A component is reused only along an unbroken shared prefix: after "C:\a\x.txt", the path
        // "C:\a\y.txt" reuses "C:" and "a" and inserts only "y.txt".
        const bool matches = j < previous.size() && previous[j].name == component.name && previous[j].item &&
                             (j == 0 || previous[j - 1].item == components[j - 1].item);
        if (j + 1 < components.size()) {
            // Intermediate components are folders; those without an id get a new folder record in
            // InsertTreeItem.
            component.item = matches ? previous[j].item : InsertTreeItem(parent, component);
            component.counter = matches ? previous[j].counter : 0;
            continue;
        }
        // The last component matches only when the previous entry ended in a folder of the same
        // name, because files keep a null item.
        if (matches) {
            component.item = previous[j].item;
            component.counter = previous[j].counter;
            if (recycledFolder) {
                // A recycled folder with an already placed name is merged into that item.
                CopyRecycleBinItem(component.item, component.folderItem);
            } else {
                InsertTreeItem(parent, component);
                // A file with the same name as the folder is listed beside it, and the counter
                // carried with that item counts it.
                ++component.counter;
            }
        } else {
            void* inserted = InsertTreeItem(parent, component);
            component.counter = 0;
            // A file's link is no folder a later path could share.
            component.item = recycledFolder ? inserted : nullptr;
            if (recycledFolder && inserted) CopyRecycleBinItem(inserted, component.folderItem);
        }
    }
    // The components just placed become the prefix for the next entry.
    previous.swap(components);
}

void* CRecycleBin4FileSys::InsertTreeItem(void* parent, const RECYCLE_FDT_FILEINFO& component)
{
    // Components without an id get a new folder record; others reuse the found record, which is
    // renamed below.
    Record record = component.id == kRecycleNoId
                        ? Record::Adopt(CreateFileInfo(kDRFileTypeFolder))
                        : Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(component.id)));
    if (!record) return nullptr;
    record->SetFileName(component.name.c_str(), 0);
    const unsigned long long type = record->GetFileType();
    // A type of 0 or kTypeCodeAllOnes is replaced with the folder type.
    if (type == 0 || type == kTypeCodeAllOnes) record->SetFileType(kDRFileTypeFolder);
    // The recycled item is listed in its recycle-bin folder too.
    return InsertRecycledView(parent, record.Get());
}

void* CRecycleBin4FileSys::InsertRecycledView(void* parent, IDRFileInfo* record)
{
    void* item = m_adapter->InsertTreeItem(parent, record, m_pathTree, true);
    // A file still in the recycle bin keeps its record's own mark (its data
    // is read as a live file's) and is listed as deleted all the same.
    if (item && record->IsFolder() != 1 && record->GetIsFileDeleted() == 0 && record->GetIsOriginDeleted() == 0)
        m_adapter->InsertDeletedTreeItem(parent, record, m_pathTree, true);
    return item;
}

bool CRecycleBin4FileSys::IsInside(void* item, void* ancestor)
{
    // Parent links of the tree model: bounded by the number of items copied.
    size_t steps = 0;
    // The item itself counts: item == ancestor gives true; at most kMaxCopiedItems + 1 parents are
    // visited.
    for (void* up = item; up && steps <= kMaxCopiedItems; up = m_pathTree->GetParentItem(up), ++steps)
        if (up == ancestor) return true;
    return false;
}

void CRecycleBin4FileSys::CopyFolderFiles(void* destination, void* source, bool sourceIsFolder)
{
    auto* from = static_cast<tagPATH_ITEM_DATA*>(m_pathTree->GetItemData(source));
    auto* to = static_cast<tagPATH_ITEM_DATA*>(m_pathTree->GetItemData(destination));
    if (!from || !to) return;
    // The destination gets links of its own: each folder record frees its
    // own list, so a shared list would be freed twice.
    std::vector<int64_t> ids;
    for (tagFILE_LINK* link = from->files; link; link = link->next) ids.push_back(link->fileId);
    // Prepending in reverse keeps the source's order at the head of the destination list: A, B, C
    // is prepended as C, B, A and reads A, B, C.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        // Adding stops as soon as AddFileCheckBit refuses a file.
        if (!AddFileCheckBit(to->checkWord, to->checkBits)) break;
        to->files = new tagFILE_LINK{*id, to->files};
        ++to->viewFiles;
    }
    // Only a folder record's files are also inserted in the deleted view below the destination.
    if (!sourceIsFolder) return;
    for (int64_t id : ids) {
        const Record record = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(id)));
        if (record) m_adapter->InsertDeletedTreeItem(destination, record.Get(), m_pathTree, true);
    }
}

int CRecycleBin4FileSys::CopyRecycleBinItem(void* destination, void* source)
{
    if (!destination || !source || !m_pathTree || !m_pathTree->GetItemData(source)) return -1;
    // Copying a folder into its own subtree would never end.
    if (IsInside(destination, source)) return -1;
    struct tagPair {
        void* source;
        void* destination;
    };
    // An explicit stack replaces recursion, so a deep tree cannot exhaust the call stack.
    std::vector<tagPair> pending{{source, destination}};
    // visited keeps an item that is reached twice from being copied twice.
    std::unordered_set<void*> visited{source};
    size_t copied = 0;
    // After kMaxCopiedItems copies, the pending folders are dropped.
    while (!pending.empty() && copied < kMaxCopiedItems) {
        const tagPair pair = pending.back();
        pending.pop_back();
        int64_t sourceId = kRecycleNoId;
        // Only the id is needed, to decide whether the source is a folder record.
        ItemName(pair.source, sourceId);
        CopyFolderFiles(pair.destination, pair.source, sourceId != kRecycleNoId && IsFolder(sourceId));
        std::vector<tagPair> children;
        for (void* child = m_pathTree->GetChildItem(pair.source); child;
             child = m_pathTree->GetNextSiblingItem(child)) {
            int64_t id = kRecycleNoId;
            ItemName(child, id);
            // Children without a record id, or already copied, are skipped.
            if (id == kRecycleNoId || !visited.insert(child).second) continue;
            const Record record = Record::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(id)));
            if (!record) continue;
            if (record->GetFileSize() > kLargestCopiedSize) record->SetFileSize(0);
            void* copy = InsertRecycledView(pair.destination, record.Get());
            ++copied;
            // Only children whose copy was inserted are walked further.
            if (copy) children.push_back({child, copy});
        }
        // Pushing children in reverse makes pop_back take them in sibling order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return 0;
}

void CRecycleBin4FileSys::UnInit()
{
    // m_recycleBinItem is not reset.
    m_pathEntries.clear();
    m_earlierKindFolders.clear();
    m_laterKindFolders.clear();
    m_riItems.clear();
    m_info2Items.clear();
}

int ReadRecycleBins(CDRProductAdapter* adapter, ITreeCtrl* pathTree, void* topItem, ITreeCtrl* deletedTree)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&] {
        // The object lives only inside the guarded call, so its destructor runs there too.
        CRecycleBin4FileSys bins(pathTree, topItem, deletedTree, adapter);
        return bins.AddRecycleBinTreeItems();
    });
}

}  // namespace NORV
