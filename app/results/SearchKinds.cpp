/*
 * One table entry per search kind holds its placeholder, history group and tab object name. Each
 * lookup returns empty for a kind outside 0 to 3, kSearchKindClosed included.
 */
#include "SearchKinds.h"

namespace {

struct tagSearchKindText {
    const char* placeholder;
    const char* group;
    const char* tab;
};

// Indexed by kind.
const tagSearchKindText kKinds[kSearchKindCount] = {
    {"请输入文件名", "FileNameHistory", "search_file_name"},
    {"请选择下方文件大小区间", "FileSizeHistory", "search_file_size"},
    {"请选择文件修改时间", "FileDateHistory", "search_file_time"},
    {"请输入文件格式", "FileFormatHistory", "search_file_format"},
};

// The bounds check keeps kSearchKindClosed, equal to the count, from reading past the table.
const tagSearchKindText* KindText(int kind) { return kind >= 0 && kind < kSearchKindCount ? &kKinds[kind] : nullptr; }

}  // namespace

const QString SEARCH_HISTORY = QStringLiteral("search_history%1");

QString GetSearchPlaceholderText(int kind)
{
    const tagSearchKindText* text = KindText(kind);
    // Placeholders are read as UTF-8, while group and tab names are read as Latin-1.
    return text ? QString::fromUtf8(text->placeholder) : QString();
}

QString SearchHistoryGroup(int kind)
{
    const tagSearchKindText* text = KindText(kind);
    return text ? QString::fromLatin1(text->group) : QString();
}

QString SearchTabObjectName(int kind)
{
    const tagSearchKindText* text = KindText(kind);
    return text ? QString::fromLatin1(text->tab) : QString();
}
