/*
 * Builds one sort key per list row from the row and the engine's file data, and defines the
 * comparators each result column sorts by. Each comparator first splits the rows into non-files
 * and files through NonFilesFirst. Name and path orders then compare rows within both groups.
 * Type, size and date orders compare files only and leave non-files equal among themselves.
 */
#include "ListRowOrder.h"

#include "ListItem.h"
#include "ResultColumns.h"

namespace {

constexpr int kKindFile = 6;

// Non-files come first; `decided` is false when both rows are of one sort.
bool NonFilesFirst(const tagListRowKey& a, const tagListRowKey& b, bool& decided)
{
    // decided is true only when exactly one of the two rows is a file, and then a comes first
    // exactly when a is the non-file. For example, folder a against file b gives true.
    decided = a.isFile != b.isFile;
    return decided && !a.isFile;
}

template <typename Less>
bool FilesBy(const tagListRowKey& a, const tagListRowKey& b, Less less)
{
    bool decided = false;
    const bool first = NonFilesFirst(a, b, decided);
    if (decided) return first;
    // Both rows are of one sort here, so two non-files compare equal and their order is left to
    // the sort.
    return a.isFile && less(a, b);
}

template <typename Less>
bool AllBy(const tagListRowKey& a, const tagListRowKey& b, Less less)
{
    bool decided = false;
    const bool first = NonFilesFirst(a, b, decided);
    return decided ? first : less(a, b);
}

}  // namespace

tagListRowKey MakeListRowKey(const ListItem& row, const QString& name, unsigned long long sizeBytes, int kind,
                             uint64_t modifyStamp)
{
    tagListRowKey key;
    key.hasRecord = row.GetRecord() != nullptr;
    // A row without a record never counts as a file, whatever kind is passed, so it sorts with the
    // non-files.
    key.isFile = key.hasRecord && kind == kKindFile;
    key.name = name;
    key.type = row.GetText(kResultColumnType);
    key.sizeBytes = sizeBytes;
    key.modified = modifyStamp;
    key.dateText = row.GetText(kResultColumnDate);
    key.path = row.GetText(kResultColumnPath);
    return key;
}

bool compareDate(const tagListRowKey& a, const tagListRowKey& b)
{
    if (!a.hasRecord || !b.hasRecord) return true;
    return a.modified >= b.modified;
}

bool NameAscending(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.name < y.name; });
}

bool TypeAscending(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.type < y.type; });
}

bool SizeAscending(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.sizeBytes < y.sizeBytes; });
}

bool DateAscending(const tagListRowKey& a, const tagListRowKey& b)
{
    // Ascending puts x before y when compareDate is false, which needs both records and a smaller
    // packed stamp. For example, an earlier year in the high word wins.
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return !compareDate(x, y); });
}

bool PathAscending(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.path < y.path; });
}

bool NameDescending(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.name < x.name; });
}

bool TypeDescending(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.type < x.type; });
}

bool SizeDescending(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.sizeBytes < x.sizeBytes; });
}

bool DateDescending(const tagListRowKey& a, const tagListRowKey& b)
{
    // The descending date order compares the shown date texts as strings, not the packed stamps.
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.dateText < x.dateText; });
}

bool PathDescending(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.path < x.path; });
}
