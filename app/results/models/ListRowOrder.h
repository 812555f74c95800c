// The orders of the result list's columns, which ResultColumns.cpp names for
// each column. Each row's sort key is read from the engine once per sort; the
// comparators answer whether row a comes before row b, non-files (folders,
// drives, rows without a record) first in both directions.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class ListItem;

struct tagListRowKey {
    bool hasRecord = false;
    bool isFile = false;
    QString name;
    QString type;
    unsigned long long sizeBytes = 0;
    // The packed modification stamp: the year in the high word, month, day,
    // hour, minute and second from the top bits of the low word down, so the
    // number orders as the time does.
    uint64_t modified = 0;
    QString dateText;
    QString path;
};

// The row's key; the name is the one fileNameFromPtr gives.
tagListRowKey MakeListRowKey(const ListItem& row, const QString& name, unsigned long long sizeBytes, int kind,
                             uint64_t modifyStamp);

using ListRowLess = bool (*)(const tagListRowKey& a, const tagListRowKey& b);

// True when either row has no record or a's modification is not earlier than b's.
bool compareDate(const tagListRowKey& a, const tagListRowKey& b);
// Each column's two orders, which the column table names.
bool NameAscending(const tagListRowKey& a, const tagListRowKey& b);
bool TypeAscending(const tagListRowKey& a, const tagListRowKey& b);
bool SizeAscending(const tagListRowKey& a, const tagListRowKey& b);
bool DateAscending(const tagListRowKey& a, const tagListRowKey& b);
bool PathAscending(const tagListRowKey& a, const tagListRowKey& b);
bool NameDescending(const tagListRowKey& a, const tagListRowKey& b);
bool TypeDescending(const tagListRowKey& a, const tagListRowKey& b);
bool SizeDescending(const tagListRowKey& a, const tagListRowKey& b);
bool DateDescending(const tagListRowKey& a, const tagListRowKey& b);
bool PathDescending(const tagListRowKey& a, const tagListRowKey& b);
