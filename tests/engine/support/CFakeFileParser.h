// A tiny content parser for tests of the parser scan driver. It walks its
// file as every content parser does (one sector per step, each step planned
// inside the held window by the base, parked when the next read unit is not
// there) over a made-up format:
//
//   offset size value
//   0      8    "TVRFAKE!"
//   8      4    file size in bytes, little-endian; at least one sector
//   12     1    the confidence CheckFileFormat answers (0 to 4)
//   13     1    1: the first StartParse asks for the scanner's next buffer
//
// The file's last sector begins with "TVREND!!" when its end is confirmed.
// A boot kind recognises a sector beginning with "TVRBOOT!" and ends at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParser.h"

inline constexpr char kFakeFileMagic[] = "TVRFAKE!";
inline constexpr char kFakeEndMagic[] = "TVREND!!";
inline constexpr char kFakeBootMagic[] = "TVRBOOT!";

class CFakeFileParser : public NORV::CDRFileParser {
public:
    CFakeFileParser(const NORV::tagFILE_PARSER_PARA& para, NORV::eFileParserType kind, int confidenceBias);
    ~CFakeFileParser() override;

    NORV::IDRUnknown* GetFileInfo() override;
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;

private:
    // The family's walk over the held window; the status.
    int Walk(NORV::IDRShareMemory& window);
    // One sector at the current offset; false when the file ended.
    bool Step(const unsigned char* sector, int bytesPerSector);
    int End(int bits);

    int m_confidenceBias;
    bool m_askedNextBuffer = false;
    unsigned long long m_startSector = kNoOffset;
    unsigned long long m_fileSize = 0;
    unsigned long long m_declaredSize = 0;
    NORV::CDRRefPtr<NORV::IDRFileInfo> m_fileInfo;
};

// Factories: a content parser that answers the header's confidence, one that
// answers one less, and the boot kind.
extern "C" NORV::IDRFileParser* CreateFakeFileParser(void* para);
extern "C" NORV::IDRFileParser* CreateFakeFileParserDoubter(void* para);
extern "C" NORV::IDRFileParser* CreateFakeBootParser(void* para);

// A fake file of `sizeBytes` (whole sectors) whose end is confirmed or not.
std::vector<uint8_t> MakeFakeFile(uint32_t sizeBytes, int confidence = 4, bool confirmedEnd = true,
                                  bool askNextBuffer = false);
