/*
 * Sorts result-list rows: a row is reduced to a key holding its record flag, file flag, name,
 * type, size, modify stamp, date text and path, and ListRowComparator picks one of ten less-than
 * functions by column and direction. Every comparator puts non-file rows ahead of files in both
 * directions. Within rows of one sort, name and path order all rows, while type, size and date
 * order only files.
 */
#include "ListRowOrder.h"

#include "ListItem.h"

namespace {

// The kind value MakeListRowKey treats as a file.
constexpr int kKindFile = 6;

// Non-files come first; `decided` is false when both rows are of one sort.
bool NonFilesFirst(const tagListRowKey& a, const tagListRowKey& b, bool& decided)
{
    // Example: a file against a folder gives decided true and returns true only when a is the
    // folder; two files or two non-files give decided false, leaving the caller to compare.
    decided = a.isFile != b.isFile;
    return decided && !a.isFile;
}

template <typename Less>
bool FilesBy(const tagListRowKey& a, const tagListRowKey& b, Less less)
{
    bool decided = false;
    const bool first = NonFilesFirst(a, b, decided);
    if (decided) return first;
    // Two non-files come back false both ways, so they rank as equal and keep no order among
    // themselves.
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
    // A row without a record is never a file, whatever kind says.
    key.hasRecord = row.GetRecord() != nullptr;
    key.isFile = key.hasRecord && kind == kKindFile;
    key.name = name;
    key.type = row.GetText(1);
    key.sizeBytes = sizeBytes;
    key.modified = modifyStamp;
    key.dateText = row.GetText(3);
    key.path = row.GetText(4);
    return key;
}

// Newer first: true when a is at least as recent, and true whenever either row lacks a record.
bool compareDate(const tagListRowKey& a, const tagListRowKey& b)
{
    if (!a.hasRecord || !b.hasRecord) return true;
    return a.modified >= b.modified;
}

bool caseAsc0(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.name < y.name; });
}

bool caseAsc1(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.type < y.type; });
}

bool caseAsc2(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.sizeBytes < y.sizeBytes; });
}

bool caseAsc3(const tagListRowKey& a, const tagListRowKey& b)
{
    // Only files reach this lambda and files always have a record, so it amounts to x.modified <
    // y.modified, older first.
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return !compareDate(x, y); });
}

bool caseAsc4(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return x.path < y.path; });
}

bool caseDesc0(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.name < x.name; });
}

bool caseDesc1(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.type < x.type; });
}

bool caseDesc2(const tagListRowKey& a, const tagListRowKey& b)
{
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.sizeBytes < x.sizeBytes; });
}

bool caseDesc3(const tagListRowKey& a, const tagListRowKey& b)
{
    // Descending by date compares the date texts as strings, not the stamps.
    return FilesBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.dateText < x.dateText; });
}

bool caseDesc4(const tagListRowKey& a, const tagListRowKey& b)
{
    return AllBy(a, b, [](const tagListRowKey& x, const tagListRowKey& y) { return y.path < x.path; });
}

ListRowLess ListRowComparator(int column, bool ascending)
{
    static const ListRowLess kAscending[] = {caseAsc0, caseAsc1, caseAsc2, caseAsc3, caseAsc4};
    static const ListRowLess kDescending[] = {caseDesc0, caseDesc1, caseDesc2, caseDesc3, caseDesc4};
    // Columns outside 0 to 4 give null; column 2 descending, for example, yields caseDesc2.
    if (column < 0 || column > 4) return nullptr;
    return ascending ? kAscending[column] : kDescending[column];
}
