// The rename handler of JPEG files: walks the marker segments from the start
// of the file up to the start of scan (ITU-T T.81, B.1), hands the first
// APP1 segment to the TIFF handler (the EXIF block) and puts the first
// non-empty comment in front of the name.
#pragma once

#include <cstdint>
#include <string>

#include "ProductAdapter/CBaseFileFormat.h"

namespace NORV {

// Walk flags kept in the check number.
enum eJpgWalk : int {
    kJpgCommentUsed = 0x08,
    kJpgWalkEnded = 0x40,
    kJpgApp1Handled = 0x80,
};

class CJpgFileFormat final : public CBaseFileFormat {
public:
    void RenameFile(int limit) override;

    // The segment at `offset`; `marker` holds its two bytes read
    // little-endian (0xE1FF for FF E1). The offset of the next segment, 0 to
    // stop, or all ones for a segment too large to read.
    unsigned long long CheckJpgTag(unsigned long long offset, int blockLength, unsigned short marker,
                                   const unsigned char* block, int unused);
    // next = where the segment in `block` (read at `offset`) ends; 0, or -1
    // for a malformed segment.
    int GetNextOffset(const unsigned char* block, int length, unsigned long long offset, unsigned long long& next);

private:
    bool WalkEnded();
    void HandleApp1(const unsigned char* payload, int length);
    void HandleComment(const unsigned char* payload, int length);

    std::string m_comment;
    int m_limit = 32;
};

IRenameFile* CreateJpgRename();

}  // namespace NORV
