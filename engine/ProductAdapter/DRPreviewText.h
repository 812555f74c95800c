// The text encoding of a file's bytes as the preview shows it.
#pragma once

#include <cstddef>

#include "ProductAdapter/DROfficePreviewHook.h"

namespace NORV {

// Preview data kinds.
inline constexpr int kPreviewKindNone = 1;
inline constexpr int kPreviewKindPicture = 4;
inline constexpr int kPreviewKindPlainText = 13;  // no byte decided the encoding
inline constexpr int kPreviewKindUtf8 = 15;
inline constexpr int kPreviewKindUtf16Le = 16;
inline constexpr int kPreviewKindUtf16Be = 17;
inline constexpr int kPreviewKind8Bit = 18;  // a byte that cannot start or continue UTF-8

// What the preview call answers, besides 0 and -1, when the file's source
// changed since the scan: its bytes are no longer what the scan found.
inline constexpr int kPreviewSourceChanged = -2;
// And when its data reads as nothing but zeros (HoldsNothing): the blocks
// were discarded or wiped, there is nothing to show.
inline constexpr int kPreviewDataZeroed = -3;
// And when the disk it lies on went (disconnected, another medium, cut
// short): nothing can be read.
inline constexpr int kPreviewSourceGone = -4;
// And when it stopped answering: nothing can be read now, but the disk may
// answer again.
inline constexpr int kPreviewSourceSilent = -5;

// The kind of a text file: its byte-order mark, else the first deciding byte
// sequence. The last two bytes are never looked at without a mark. A stop
// callback (asked before each byte when both it and the context are given)
// that answers anything but 1 ends the scan with the kind found so far.
int DetectTextKind(const unsigned char* bytes, size_t size, DRPreviewStop stop, void* context);

}  // namespace NORV
