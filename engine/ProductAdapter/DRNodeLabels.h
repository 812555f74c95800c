// The fixed node labels of the result views, process-wide; the user
// interface replaces them with translated texts.
#pragma once

#include <string>

namespace NORV {

enum eNodeLabel : int {
    kLabelFileType = 0,
    kLabelRebuilding = 1,
    kLabelUnknownPathFolder = 2,
    kLabelRawScan = 3,
    kLabelRoot = 4,
    kLabelPartition = 5,
    kLabelDisk = 6,
    kLabelRawFormatScan = 7,
    kLabelUnknownPathFile = 8,
    kLabelLongPathFile = 9,
    kLabelRecycleBin = 10,
    kLabelExternalDrive = 11,
    kLabelFiles = 12,
    kLabelDesktop = 13,
    kLabelShortcut = 14,
};
inline constexpr int kNodeLabelCount = 15;

// A copy of label i; empty outside 0 to 14.
std::string GetNodeLabel(int i);
// Replaces label i (0 to 14) by the UTF-8 text; 1, or 0 with nothing
// changed for a null text or another index.
int SetTransString(int i, const char* text);

}  // namespace NORV
