/*
 * Fills a results list with the files found below one folder of the path tree; the filter search
 * also lists folders. FindFiles tests each file's name, one chosen time and size bounds.
 * FindFilesNew tests categories from the file-type manager, size bands and recent-time windows.
 * Both walk the tree depth first over an explicit stack in WalkFolders, visiting folders in tree
 * order, and both end early once the stop callback answers true. Rows are added through
 * tagSearchWalk as the folder listing makes them, with each path built from record names on the
 * way down.
 */
#include "ProductAdapter/DRFileSearch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRFileTypeMgr.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

constexpr uint32_t kFilterMask = 0x1FDFFF;  // every bit but the custom date range
// Once any of these is chosen a file must match one of them (PassesFilter); folders skip this
// test.
constexpr uint32_t kCategoryBits = 0xFF | kFilterExtension | kFilterFolders;
// When none of these is set every time passes; when any is set, PassesTime decides.
constexpr uint32_t kTimeBits =
    kFilterLast3Days | kFilterLastWeek | kFilterLast15Days | kFilterLastMonth | kFilterDateRange;
// When none of these is set every size passes; when any is set, passing one chosen band is enough.
constexpr uint32_t kSizeBits = kFilterSizeTo100K | kFilterSize100KTo10M | kFilterSize10MTo100M | kFilterSize100MTo1G |
                               kFilterSizeFrom1G | kFilterSizeRange;
constexpr unsigned long long kTicksPerDay = 24 * kTicksPerHour;
// A month back counts as 30 days.
constexpr unsigned long long kMonthDays = 30;

// Has the white-space set of std::isspace in the C locale, without depending on the current
// locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Stops at the first zero or at capacity, so a field filled to its end without a terminator is
// still read within its bounds.
std::string TextOf(const char* bytes, size_t capacity) { return std::string(bytes, strnlen(bytes, capacity)); }

tagDRVTIME_ TimeOf(unsigned long long ticks)
{
    tagDRVTIME_ t{};
    // A record without a time has year 0, as the listing shows it.
    if (ticks != 0) GetTimeFrom1601Tm(ticks, t);
    return t;
}

// Both the search text and each record name pass through here, so the name test compares them
// without regard to case, as far as MakeCStringLowerW lowers.
std::wstring LowerWide(const std::string& utf8)
{
    std::wstring wide = TarskBased::utf8_to_wide(utf8.c_str());
    MakeCStringLowerW(wide);
    return wide;
}

Record FileRecord(CDRProductAdapter* adapter, int64_t id)
{
    // Adopts the reference GetFileInfo returns; the result is null when the id names no record.
    return Record::Adopt(adapter->GetFileInfo(static_cast<unsigned long long>(id)));
}

// One folder still to visit and the path text it was reached with.
struct tagPendingFolder {
    void* item;
    std::string path;
};

// What every walk shares: the tree, the list and where the rows go.
struct tagSearchWalk {
    ITreeCtrl* tree;
    IListCtrl* list;
    // Passed to MakeListRowData to pick the layout of the row data; it is true for any nonzero
    // rowLayout.
    bool layoutA;
    CDRProductAdapter* adapter;
    // Held by reference, so a walk must not outlive the stop callback of its search call.
    const DRSearchStop& stop;
    // The shortcut label is looked up once per search and handed to ListTypeText for every file
    // row.
    std::string shortcut;

    // An empty stop callback never stops the walk.
    bool Stopped() const { return stop && stop(); }

    // Pushes the child folders of item, first child on top.
    void PushChildren(void* item, const std::string& path, std::vector<tagPendingFolder>& pending) const
    {
        // Only the entries pushed here are reversed, so the folders already pending keep their
        // places.
        const size_t firstNew = pending.size();
        for (void* child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child)) {
            auto* data = static_cast<tagPATH_ITEM_DATA*>(tree->GetItemData(child));
            // A child without item data is skipped and so is never visited.
            if (!data) continue;
            const Record record = FileRecord(adapter, data->fileId);
            const std::string name = record ? RecordNameUtf8(record.Get()) : std::string();
            // A search from the top of the tree starts its paths below it.
            pending.push_back({child, path.empty() ? name : path + "/" + name});
        }
        // The stack pops from its back, so reversing lets the first child be visited first:
        // children A, B, C are pushed as A, B, C, become C, B, A, and A is popped next.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstNew), pending.end());
    }

    // A file row as the folder listing makes it, counted into the list's totals.
    void AddFileRow(IDRFileInfo* record, const std::string& path) const
    {
        const std::string name = RecordNameUtf8(record);
        const int64_t id = static_cast<int64_t>(record->GetFileID());
        const int row = AppendListRow(list, name, static_cast<int>(adapter->GetIconOfRecord(record)),
                                      MakeListRowData(layoutA, id, nullptr, 0), 0);
        // Every file row raises the list's file count by one and its total by the file's size;
        // folder rows add to neither.
        list->SetFileItems(list->GetFileItems() + 1);
        list->SetAllFileSize(list->GetAllFileSize() + record->GetFileSize());
        SetColumn(row, kListColumnDate, ListDateText(record->GetModifyTime()));
        SetColumn(row, kListColumnSize, ListSizeText(record->GetFileSize()));
        SetColumn(row, kListColumnPath, path);
        SetColumn(row, kListColumnType, ListTypeText(record, name, shortcut));
    }

    // A folder row carries its tree item so that the list can open it.
    void AddFolderRow(IDRFileInfo* record, void* item, const std::string& path) const
    {
        const int64_t id = static_cast<int64_t>(record->GetFileID());
        const int row = AppendListRow(list, RecordNameUtf8(record), CDRProductAdapter::m_iFolderIcon,
                                      MakeListRowData(layoutA, id, item, 0), 0);
        // A folder row shows a single space in its date, size and type columns.
        SetColumn(row, kListColumnDate, " ");
        SetColumn(row, kListColumnSize, " ");
        SetColumn(row, kListColumnPath, path);
        SetColumn(row, kListColumnType, " ");
    }

    // The text is taken by value so that a writable, zero-terminated buffer of its own can be
    // handed to SetItemText.
    void SetColumn(int row, int column, std::string text) const { list->SetItemText(row, column, &text[0]); }
};

// ---- Search by name, date and size ----

unsigned long long ChosenTicks(IDRFileInfo* record, uint32_t timeKind)
{
    // Any timeKind other than access or create time reads the modify time.
    if (timeKind == kSearchAccessTime) return record->GetAccessTime();
    if (timeKind == kSearchCreateTime) return record->GetCreateTime();
    return record->GetModifyTime();
}

bool MatchesSearch(const tagFINDFILES_PARA_& c, const std::wstring& name, IDRFileInfo* record)
{
    if (c.byName) {
        const std::wstring own = LowerWide(RecordNameUtf8(record));
        // An empty search text is found at position zero of any name, so a name test with no text
        // passes every record; the length check only skips the find when the name is shorter.
        if (own.size() < name.size() || own.find(name) == std::wstring::npos) return false;
    }
    if (c.byEndDate || c.byStartDate) {
        const tagDRVTIME_ chosen = TimeOf(ChosenTicks(record, c.timeKind));
        // Both bounds are inclusive: a time equal to endDate or to startDate passes.
        if (c.byEndDate && CompareTimeEx(chosen, c.endDate) > 0) return false;
        if (c.byStartDate && CompareTimeEx(chosen, c.startDate) < 0) return false;
    }
    const unsigned long long size = record->GetFileSize();
    // Size bounds are inclusive too: a file of exactly largestSize or smallestSize bytes passes.
    if (c.byLargestSize && size > c.largestSize) return false;
    if (c.bySmallestSize && size < c.smallestSize) return false;
    return true;
}

void SearchFolder(const tagSearchWalk& walk, const tagFINDFILES_PARA_& c, const std::wstring& name, void* item,
                  const std::string& path)
{
    auto* data = static_cast<tagPATH_ITEM_DATA*>(walk.tree->GetItemData(item));
    // An item without data yields no rows, though WalkFolders still visits its children.
    if (!data) return;
    // Only the folder's own file links are tested here; its sub-folders come to this function
    // through WalkFolders.
    for (tagFILE_LINK* link = data->files; link; link = link->next) {
        if (walk.Stopped()) return;
        const Record record = FileRecord(walk.adapter, link->fileId);
        // A missing record ends the scan of this folder, so its later links are not tested.
        if (!record) return;
        // Folders among the links are never listed by this search.
        if (record->IsFolder() == 1) continue;
        if (MatchesSearch(c, name, record.Get())) walk.AddFileRow(record.Get(), path);
    }
}

// ---- Filter search ----

struct tagFilter {
    // Refers to the caller's criteria, which must outlive the filter.
    const tagFINDFILES_PARA_INNEW_& c;
    // These are the criteria's flags with the custom date range bit cleared. PassesFilter reads
    // this mask, PassesSize reads the raw flags, and PassesTime reads both.
    uint32_t mask;
    // The type id of the extension in the filter text; a file whose own type id equals it gains
    // kFilterExtension.
    unsigned long long textTypeId;
    CDRRefPtr<IDRFileTypeMgr> types;
    tagDRVTIME_ windowStarts[4];  // 3 days, a week, 15 days, a month back
};

bool InBand(unsigned long long size, unsigned long long low, unsigned long long high)
{
    // Inclusive at both ends, so a size on a boundary, such as exactly 10485760 bytes, falls in
    // both the 100K–10M and the 10M–100M bands.
    return size >= low && size <= high;
}

bool PassesSize(const tagFilter& f, unsigned long long size)
{
    const uint32_t flags = f.c.flags;
    if ((flags & kSizeBits) == 0) return true;
    // The bands are in binary units: 100 × 1024, 10 × 1024², 100 × 1024² and 1024³ bytes.
    constexpr unsigned long long k100K = 102400, k10M = 10485760, k100M = 104857600, k1G = 1073741824;
    // For example, with kFilterSizeTo100K and kFilterSizeFrom1G chosen, a 5 MB file fails both
    // bands and is ruled out.
    return ((flags & kFilterSizeTo100K) && size <= k100K) ||
           ((flags & kFilterSize100KTo10M) && InBand(size, k100K, k10M)) ||
           ((flags & kFilterSize10MTo100M) && InBand(size, k10M, k100M)) ||
           ((flags & kFilterSize100MTo1G) && InBand(size, k100M, k1G)) ||
           ((flags & kFilterSizeFrom1G) && size >= k1G) ||
           ((flags & kFilterSizeRange) && InBand(size, f.c.smallestSize, f.c.largestSize));
}

bool PassesTime(const tagFilter& f, unsigned long long modifyTicks)
{
    const uint32_t flags = f.c.flags;
    if ((flags & kTimeBits) == 0) return true;
    const tagDRVTIME_ modified = TimeOf(modifyTicks);
    // Without a time only the custom range alone rules a record out.
    if (modified.year == 0) return f.mask != 0;
    const uint32_t recent[4] = {kFilterLast3Days, kFilterLastWeek, kFilterLast15Days, kFilterLastMonth};
    // A record passes when it is at or after the start of any chosen window; windowStarts follows
    // the order of recent, so a file modified two days ago passes kFilterLast3Days.
    for (int i = 0; i < 4; ++i)
        if ((flags & recent[i]) && CompareTime(modified, f.windowStarts[i]) >= 0) return true;
    // The custom range includes its start and excludes its end, unlike the inclusive bounds of
    // MatchesSearch.
    return (flags & kFilterDateRange) && CompareTimeEx(modified, f.c.startDate) >= 0 &&
           CompareTimeEx(modified, f.c.endDate) < 0;
}

uint32_t FileCategoryBits(const tagFilter& f, IDRFileInfo* record)
{
    // Type ids of the file-type manager are lower-case.
    std::string extension = ExtensionOf(RecordNameUtf8(record));
    MakeCStringLower(extension);
    // A record that GetFileInfoType rejects gets type id 0 and is classed as FilterCategoryBits
    // classes that id.
    const unsigned long long typeId = CDRProductAdapter::GetFileInfoType(record) ? MakeFileTypeId(extension) : 0;
    uint32_t bits = FilterCategoryBits(typeId, f.types.Get());
    // The ids for no name and for an invalid id never count as a match of the filter text, even
    // when the text yields the same id.
    if (typeId != kNoFileTypeName && typeId != kInvalidFileTypeId && typeId == f.textTypeId) bits |= kFilterExtension;
    return bits;
}

bool PassesFilter(const tagFilter& f, IDRFileInfo* record)
{
    // A folder is listed as a folder when folders are asked for (or nothing
    // is chosen at all), never as a file of "other types"; it has no size.
    if (record->IsFolder() == 1) {
        // When some category is chosen but folders are not, a folder is left out; otherwise only
        // the time test applies to it.
        if (f.mask != 0 && (f.mask & kFilterFolders) == 0) return false;
        return PassesTime(f, record->GetModifyTime());
    }
    // Files meet the category test once some category is chosen.
    if ((f.mask & kCategoryBits) != 0 && (FileCategoryBits(f, record) & f.mask) == 0) return false;
    return PassesSize(f, record->GetFileSize()) && PassesTime(f, record->GetModifyTime());
}

// False when the folder has no file record: its sub-folders are not visited.
bool FilterFolder(const tagSearchWalk& walk, const tagFilter& f, void* item, const std::string& path)
{
    auto* data = static_cast<tagPATH_ITEM_DATA*>(walk.tree->GetItemData(item));
    if (!data) return false;
    const Record own = FileRecord(walk.adapter, data->fileId);
    if (!own) return false;
    // The folder item's own record is tested first; it is listed as a folder row, or as a file row
    // when the record is not a folder.
    if (PassesFilter(f, own.Get())) {
        if (own->IsFolder() == 1)
            walk.AddFolderRow(own.Get(), item, path);
        else
            walk.AddFileRow(own.Get(), path);
    }
    for (tagFILE_LINK* link = data->files; link; link = link->next) {
        // A stop answers false, so the walk does not push this folder's children.
        if (walk.Stopped()) return false;
        const Record record = FileRecord(walk.adapter, link->fileId);
        // A missing record ends the file list, but the answer stays true, so the sub-folders are
        // still visited.
        if (!record) break;
        if (PassesFilter(f, record.Get())) walk.AddFileRow(record.Get(), path);
    }
    return true;
}

CDRRefPtr<IDRFileTypeMgr> CurrentFileTypeMgr(CDRProductAdapter* adapter)
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    // With no scanner the answer is null; otherwise the scanner is handed back through
    // services.release once its data manager is taken. A null result makes FilterCategoryBits
    // answer other types for every file.
    IDRScanner* scanner = adapter->GetCurScanner();
    if (!scanner) return nullptr;
    const CDRRefPtr<IDRDataManager> data =
        CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface ? services.getDataInterface(scanner) : nullptr);
    if (services.release) services.release(scanner);
    return data ? CDRRefPtr<IDRFileTypeMgr>::Adopt(data->GetFileTypeMgr()) : nullptr;
}

void FillWindowStarts(tagDRVTIME_ (&starts)[4])
{
    // The four windows start back from the current time in ticks from 1601; for example, the week
    // window starts 7 × kTicksPerDay ticks before now. A window reaching back before tick zero
    // starts at zero, which TimeOf turns into year 0.
    unsigned long long now = 0;
    GetSystemTime2FileTime(&now);
    const unsigned long long days[4] = {3, 7, 15, kMonthDays};
    for (int i = 0; i < 4; ++i) {
        const unsigned long long back = days[i] * kTicksPerDay;
        starts[i] = TimeOf(now > back ? now - back : 0);
    }
}

// Walks the folders from `folder` down; visit(item, path) handles one
// folder and answers whether to go into its sub-folders.
template <class Visit>
void WalkFolders(const tagSearchWalk& walk, void* folder, const std::string& path, Visit visit)
{
    // An explicit stack keeps deep trees off the call stack; the stop is checked before each
    // folder, and a folder's children are pushed only when visit answers true.
    std::vector<tagPendingFolder> pending{{folder, path}};
    while (!pending.empty() && !walk.Stopped()) {
        tagPendingFolder next = std::move(pending.back());
        pending.pop_back();
        // Each path is cut of trailing white space before its folder is visited and before its
        // children's paths are built from it.
        next.path = trimRight(next.path);
        if (visit(next.item, next.path)) walk.PushChildren(next.item, next.path, pending);
    }
}

}  // namespace

int CompareTime(tagDRVTIME_ a, tagDRVTIME_ b)
{
    // Fields are compared from year down to second, and the first difference decides: 2020-05-01
    // against 2020-04-30 gives 1 at the month. No field finer than seconds is read, so times that
    // agree to the second give 0.
    const unsigned int left[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const unsigned int right[6] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i) {
        if (left[i] > right[i]) return 1;
        if (left[i] < right[i]) return -1;
    }
    return 0;
}

int CompareTimeEx(tagDRVTIME_ a, tagDRVTIME b) { return CompareTime(a, b); }

std::string trimRight(const std::string& text)
{
    // The first character always stays, white space or not.
    size_t end = text.size();
    while (end > 1 && IsSpace(text[end - 1])) --end;
    // For example, "ab  " gives "ab", "  " gives " ", and an empty text stays empty.
    return text.substr(0, end);
}

uint32_t FilterCategoryBits(unsigned long long typeId, IDRFileTypeMgr* types)
{
    // Starts as the other class; a null manager, or one that does not know the id, gives
    // kFilterOtherTypes.
    tagFileFormatSetting format{kFileClassOther, -1};
    if (!types || !types->GetFileFormat(&format, typeId)) return kFilterOtherTypes;
    switch (format.nClass) {
    case kFileClassVideos: return kFilterVideo;
    case kFileClassAudios: return kFilterAudio;
    case kFileClassPictures: return kFilterPictures;
    case kFileClassPdf: return kFilterPdf;
    // Both office classes are split by extension, matching typeId against the lists below; an
    // office id found in no list falls to other types.
    case kFileClassOffice2003Documents:
    case kFileClassOffice2007Documents: break;
    default: return kFilterOtherTypes;
    }
    static const char* const kTextDocuments[] = {"doc", "dot", "docx", "docm", "dotx", "dotm", "rtf", "wtf", "wps"};
    static const char* const kSlideShows[] = {"ppt",  "pps",  "pot",  "ppa",  "pptx", "pptm",
                                              "ppsx", "ppsm", "potx", "potm", "ppam"};
    static const char* const kSpreadsheets[] = {"xls",  "xlt",  "xla", "xlsx", "xlsm", "xlsb", "xltx",
                                                "xltm", "xlam", "csv", "dif",  "slk",  "prn"};
    // Each listed name is turned into a type id on every call and compared with typeId.
    const auto among = [typeId](const auto& names) {
        return std::any_of(std::begin(names), std::end(names),
                           [typeId](const char* name) { return MakeFileTypeId(name) == typeId; });
    };
    if (among(kTextDocuments)) return kFilterTextDocuments;
    if (among(kSlideShows)) return kFilterSlideShows;
    if (among(kSpreadsheets)) return kFilterSpreadsheets;
    return kFilterOtherTypes;
}

int FindFiles(const tagFINDFILES_PARA_& criteria, void* folder, std::string path, ITreeCtrl* tree, IListCtrl* list,
              int rowLayout, CDRProductAdapter* adapter, const DRSearchStop& stop)
{
    // Any null input answers -1; otherwise the answer is 0, also when the stop ended the walk
    // early.
    if (!folder || !tree || !list || !adapter) return -1;
    const tagSearchWalk walk{tree, list, rowLayout != 0, adapter, stop, GetNodeLabel(kLabelShortcut)};
    const std::wstring name = LowerWide(TextOf(criteria.name, sizeof(criteria.name)));
    // This visit always answers true, so the sub-folders of every folder are visited.
    WalkFolders(walk, folder, path, [&](void* item, const std::string& at) {
        SearchFolder(walk, criteria, name, item, at);
        return true;
    });
    return 0;
}

int FindFilesNew(const tagFINDFILES_PARA_INNEW_& criteria, void* folder, std::string path, ITreeCtrl* tree,
                 IListCtrl* list, int rowLayout, CDRProductAdapter* adapter, const DRSearchStop& stop)
{
    if (!folder || !tree || !list || !adapter) return -1;
    auto* data = static_cast<tagPATH_ITEM_DATA*>(tree->GetItemData(folder));
    // A start folder whose item data names no record answers -1 before anything is listed. A start
    // folder without item data goes on, but FilterFolder answers false for it, so the walk ends at
    // once.
    if (data && !FileRecord(adapter, data->fileId)) return -1;

    const std::string text = TextOf(criteria.text, sizeof(criteria.text));
    // The text's length is capped at 0xFFFF because GetFileExtName takes it as an unsigned short.
    tagFilter filter{criteria,
                     criteria.flags & kFilterMask,
                     GetFileExtName(text.c_str(), static_cast<unsigned short>(std::min<size_t>(text.size(), 0xFFFF))),
                     CurrentFileTypeMgr(adapter),
                     {}};
    // The windows are taken once, so every record is measured against the same start times.
    FillWindowStarts(filter.windowStarts);
    const tagSearchWalk walk{tree, list, rowLayout != 0, adapter, stop, GetNodeLabel(kLabelShortcut)};
    WalkFolders(walk, folder, path,
                [&](void* item, const std::string& at) { return FilterFolder(walk, filter, item, at); });
    return 0;
}

}  // namespace NORV
