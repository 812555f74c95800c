/*
 * Walks a JPEG's marker segments from offset 0 to take naming data from them. RenameFile reads a
 * tag block at each offset and asks CheckJpgTag for the next one. CheckJpgTag uses GetNextOffset
 * to find where the segment ends and copies the payload of the first APP1 or the first non-empty
 * comment to its handler. The walk state lives in flag bits of the check number, so the loop and
 * the handlers both see when the walk has ended or both payloads were used.
 */
#include "ProductAdapter/CJpgFileFormat.h"

#include <vector>

#include "ProductAdapter/CTiffFileFormat.h"
#include "ProductAdapter/DRRenameText.h"

namespace NORV {

namespace {

constexpr unsigned long long kStop = ~0ull;
constexpr unsigned long long kMaxPayloadBytes = 0x2000000;  // 32 MiB
constexpr unsigned short kMarkerApp1 = 0xE1FF;
constexpr unsigned short kMarkerComment = 0xFEFF;
// APP1: marker, length and the 6-byte identifier ("Exif\0\0") come first.
constexpr unsigned long long kApp1PayloadStart = 10;
constexpr unsigned long long kCommentPayloadStart = 4;
constexpr size_t kCommentBytes = 30;

// The big-endian length counts its own two bytes but not the marker, so FF E1 00 10 gives next =
// offset + 2 + 16.
unsigned int SegmentLength(const unsigned char* block) { return (static_cast<unsigned int>(block[2]) << 8) | block[3]; }

bool IsFrameMarker(unsigned char code)
{
    // These are the start-of-frame codes; C4, C8 and CC share the range but are not frames.
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

}  // namespace

bool CJpgFileFormat::WalkEnded()
{
    const int flags = GetCheckNum();
    return (flags & kJpgWalkEnded) || ((flags & kJpgApp1Handled) && (flags & kJpgCommentUsed));
}

void CJpgFileFormat::RenameFile(int limit)
{
    m_limit = limit;
    const unsigned long long size = static_cast<unsigned int>(GetDataSize());
    unsigned long long offset = 0;
    while (!WalkEnded() && offset + 2 < size) {
        unsigned char block[kTagBlockBytes];
        if (!ReadTagBlock(offset, size, block)) return;
        const unsigned short marker = static_cast<unsigned short>(block[0] | (block[1] << 8));
        const unsigned long long next = CheckJpgTag(offset, kTagBlockBytes, marker, block, 0);
        // Stops on 0, on no progress, and on the all-ones kStop, which is never below size.
        if (next <= offset || next >= size) return;
        offset = next;
    }
}

int CJpgFileFormat::GetNextOffset(const unsigned char* block, int length, unsigned long long offset,
                                  unsigned long long& next)
{
    if (!block || length < 2 || block[0] != 0xFF) return -1;
    const unsigned char code = block[1];
    next = offset;
    if (code == 0xD8) {
        next = offset + 2;
    } else if (code == 0xFF) {
        // A run of fill bytes is passed in one step; its last 0xFF leads the marker.
        int run = 1;
        while (run + 1 < length && block[run + 1] == 0xFF) ++run;
        // With FF FF FF D8 the run reaches 2, so next points at the FF D8 pair.
        next = offset + static_cast<unsigned long long>(run);
    } else if (code == 0xD9) {
        next = offset + 2;
        SetCheckNum(GetCheckNum() | kJpgWalkEnded);
    } else if (IsFrameMarker(code)) {
        // Only grey-scale and colour frames are expected in a photograph.
        if (length < 10 || (block[9] != 1 && block[9] != 3)) return -1;
        next = offset + 2 + SegmentLength(block);
    } else if (code == 0xDA) {
        if (length < 4) return -1;
        next = offset + 2 + SegmentLength(block);
        SetCheckNum(GetCheckNum() | kJpgWalkEnded);
    } else if (code >= 0xC0) {
        if (length < 4) return -1;
        next = offset + 2 + SegmentLength(block);
    } else {
        // Any code below C0 ends the walk without marking the segment malformed.
        SetCheckNum(GetCheckNum() | kJpgWalkEnded);
    }
    return 0;
}

unsigned long long CJpgFileFormat::CheckJpgTag(unsigned long long offset, int blockLength, unsigned short marker,
                                               const unsigned char* block, int)
{
    unsigned long long next = 0;
    const unsigned long long size = static_cast<unsigned int>(GetDataSize());
    // This also returns 0 for segments that end the walk themselves, such as start of scan and end
    // of image, so they are never treated as payloads.
    if (GetNextOffset(block, blockLength, offset, next) != 0 || next <= offset || next >= size || WalkEnded()) return 0;

    unsigned long long start = 0;
    if (marker == kMarkerApp1 && !(GetCheckNum() & kJpgApp1Handled)) {
        start = offset + kApp1PayloadStart;
    } else if (marker == kMarkerComment && !(GetCheckNum() & kJpgCommentUsed)) {
        start = offset + kCommentPayloadStart;
    } else {
        return next;
    }
    // A segment too short to reach its payload start has no payload.
    if (next <= start) return next;
    const unsigned long long length = next - start;
    if (length > kMaxPayloadBytes) return kStop;

    int available = 0;
    unsigned char* data = nullptr;
    // An unreadable payload skips only this segment; the walk goes on with next.
    if (GetBuffer(static_cast<unsigned int>(start), static_cast<int>(length), available, data) != 0 ||
        available < static_cast<int>(length)) {
        return next;
    }
    // Four zero bytes end any text that runs to the payload's end.
    std::vector<unsigned char> payload(data, data + length);
    payload.resize(length + 4, 0);
    if (GetRecord()) {
        if (marker == kMarkerApp1) {
            HandleApp1(payload.data(), static_cast<int>(length));
        } else {
            HandleComment(payload.data(), static_cast<int>(length));
        }
    }
    return next;
}

void CJpgFileFormat::HandleApp1(const unsigned char* payload, int length)
{
    CDRRefPtr<IRenameFile> tiff = CDRRefPtr<IRenameFile>::Adopt(CreateTiffRename());
    if (tiff) {
        // The payload is given first, so the TIFF handler reads the payload
        // alone and the record's size is never touched.
        tiff->Init(const_cast<unsigned char*>(payload), length, 1);
        tiff->Init(GetRecord(), GetStreamBound());
        tiff->RenameFile(m_limit);
    }
    // The flag is set whether or not the TIFF handler was created, so only the first APP1 is ever
    // tried.
    SetCheckNum(GetCheckNum() | kJpgApp1Handled);
}

void CJpgFileFormat::HandleComment(const unsigned char* payload, int length)
{
    // Passing length + 4 lets the text reader reach the zero padding; spaces are removed before
    // the emptiness test.
    m_comment = RemoveChar(GetStrEnCode(payload, length + 4), ' ');
    if (m_comment.empty()) return;
    // The flag is set only for a non-empty comment, so an empty one leaves later comments
    // eligible.
    SetCheckNum(GetCheckNum() | kJpgCommentUsed);
    PrependToRecordName(m_comment, kCommentBytes);
}

IRenameFile* CreateJpgRename() { return new CJpgFileFormat(); }

}  // namespace NORV
