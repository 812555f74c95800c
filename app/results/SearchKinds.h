// The search kinds that the search popup, the results page and the search
// runner exchange, and what the popup shows for each.
#pragma once

#include <QString>

enum eSearchKind : int {
    kSearchKindName = 0,
    kSearchKindSize = 1,
    kSearchKindTime = 2,
    kSearchKindFormat = 3,
    kSearchKindCount = 4,
    // In the popup's report: the popup was closed with its close button.
    kSearchKindClosed = 4,
};

// The search box's placeholder for kinds 0 to 3, else empty.
QString GetSearchPlaceholderText(int kind);
// The history file's group of kinds 0 to 3, else empty.
QString SearchHistoryGroup(int kind);
// The tab's object name of kinds 0 to 3, else empty.
QString SearchTabObjectName(int kind);

// The key pattern of one history entry, "search_history%1".
extern const QString SEARCH_HISTORY;
