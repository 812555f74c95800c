#include "ProductAdapter/DRPreviewText.h"

namespace NORV {

namespace {

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

int DetectTextKind(const unsigned char* bytes, size_t size, DRPreviewStop stop, void* context)
{
    if (!bytes || size <= 2) return kPreviewKindPlainText;
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return kPreviewKindUtf8;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) return kPreviewKindUtf16Be;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) return kPreviewKindUtf16Le;
    const bool askStop = stop && context;
    // Every look-ahead stays below size: the scan ends two bytes before the end.
    for (size_t i = 0; i < size - 2;) {
        if (askStop && stop(context) != 1) break;
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            ++i;
        } else if (b > 0xEF || IsContinuation(b)) {
            return kPreviewKind8Bit;
        } else if (b <= 0xDF) {
            if (!IsContinuation(bytes[i + 1])) return kPreviewKind8Bit;
            i += 2;
        } else {
            // Three-byte sequences decide; the second and third byte are
            // taken up to DF as the engine always has.
            const bool wellFormed =
                bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0xDF && bytes[i + 2] >= 0x80 && bytes[i + 2] <= 0xDF;
            return wellFormed ? kPreviewKindUtf8 : kPreviewKind8Bit;
        }
    }
    return kPreviewKindPlainText;
}

}  // namespace NORV
