// The rename handler of PNG files: walks the chunks (PNG, Third Edition,
// 5.3 and 11.3), reads the keyword/text pairs of tEXt, zTXt and iTXt chunks
// and the EXIF block of an eXIf chunk, puts the title, description or
// comment in front of the name and takes the creation time from the text.
#pragma once

#include <cstdint>
#include <string>

#include "ProductAdapter/CBaseFileFormat.h"

namespace NORV {

// Found flags: a keyword whose flag is set is not read again.
enum ePngFound : int {
    kPngFoundTitle = 0x01,
    kPngFoundAuthor = 0x02,
    kPngFoundDescription = 0x04,
    kPngFoundComment = 0x08,
    kPngFoundCreationTime = 0x10,
    kPngFoundSource = 0x20,
    kPngFoundSoftware = 0x40,
    kPngFoundCopyright = 0x100,
};

// Layouts of CheckPngTxt.
inline constexpr int kPngLayoutText = 13;
inline constexpr int kPngLayoutInternational = 15;

class CPngFileFormat final : public CBaseFileFormat {
public:
    void RenameFile(int limit) override;

    // The chunk at `offset` (`block` holds its first bytes): the offset of the
    // next chunk, 8 after the signature, 0 or -1 to stop.
    long long CheckPngTag(unsigned long long offset, int blockLength, unsigned int unused, const unsigned char* block,
                          int unused2);
    // Each takes the whole chunk (length, type, data, check value) and its
    // byte count; -1 for a missing or too short chunk, else 0.
    int CheckPngtEXt(int length, const unsigned char* chunk);
    int CheckPngzTxt(int length, const unsigned char* chunk);
    int CheckPngiTxt(int length, const unsigned char* chunk);
    int CheckPngExif(int length, const unsigned char* chunk);
    // Stores the keyword/text pairs of chunk data in the given layout.
    int CheckPngTxt(int length, const unsigned char* data, int layout);

private:
    bool StopConditionHolds();
    void StorePair(const std::string& keyword, const std::string& text);
    void SetCreationTime(const std::string& text);
    // The chunk's data length when the chunk holds at least its header.
    static bool ChunkData(int length, const unsigned char* chunk, uint32_t& dataLength);

    std::string m_title;
    std::string m_author;
    std::string m_description;
    std::string m_software;
    std::string m_source;
    std::string m_comment;
    std::string m_copyright;
    int m_found = 0;
    int m_limit = 32;
};

IRenameFile* CreatePngRename();

// Raw deflate data (no zlib header) into destination; destinationLength is
// the room on entry and the bytes produced on success. zlib result codes:
// Z_OK, Z_BUF_ERROR when the output does not fit, Z_DATA_ERROR for damaged
// or cut data.
int unCompressPngTxt(unsigned char* destination, unsigned long* destinationLength, const unsigned char* source,
                     unsigned long sourceLength);

}  // namespace NORV
