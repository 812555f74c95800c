/*
 * Keeps the fifteen node labels in one process-wide table behind a mutex, so the interface can
 * swap in translated texts while views read them. An index outside the table reads as an empty
 * string and is refused on write.
 */
#include "ProductAdapter/DRNodeLabels.h"

#include <array>
#include <mutex>

namespace NORV {

namespace {

std::mutex g_labelsLock;
// clang-format off
std::array<std::string, kNodeLabelCount> g_labels = {
    "File Type", "Rebuilding",   "Unknown Path-Folder", "Raw Scan",    "Root",
    "Partition", "Disk",         "Raw Format Scan",     "Unknown Path-File", "Long Path File",
    "Recycle Bin", "External Drive", "Files",           "",            "",
};
// clang-format on

}  // namespace

std::string GetNodeLabel(int i)
{
    if (i < 0 || i >= kNodeLabelCount) return std::string();
    std::lock_guard<std::mutex> hold(g_labelsLock);
    // Returns a copy, so the text stays valid after the lock is released and while another thread
    // replaces the entry.
    return g_labels[static_cast<size_t>(i)];
}

int SetTransString(int i, const char* text)
{
    if (!text || i < 0 || i >= kNodeLabelCount) return 0;
    std::lock_guard<std::mutex> hold(g_labelsLock);
    g_labels[static_cast<size_t>(i)] = text;
    return 1;
}

}  // namespace NORV
