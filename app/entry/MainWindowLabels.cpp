/*
 * Passes each entry of a fixed index-and-text table to a caller-supplied setter, ignoring the
 * setter's return value.
 */
#include "MainWindowLabels.h"

namespace {

struct tagNodeLabel {
    int index;
    const char* text;
};

// Entries are not in index order; the setter receives them exactly as listed here.
const tagNodeLabel kNodeLabels[] = {
    {2, "未知路径-文件夹"},
    {8, "未知路径-文件"},
    {0, "文件类型"},
    {1, "正在重建目录，请稍后。。。"},
    {3, "格式扫描找到的文件"},
    {4, "根目录"},
    {5, "分区"},
    {6, "磁盘"},
    {7, "文件格式扫描"},
    {9, "长文件名"},
    {10, "回收站"},
    {11, "外置磁盘"},
    {12, "个文件"},
    {13, "桌面"},
};

}  // namespace

void HandNodeLabelsToEngine(int (*setLabel)(int index, const char* text))
{
    for (const tagNodeLabel& label : kNodeLabels) setLabel(label.index, label.text);
}
