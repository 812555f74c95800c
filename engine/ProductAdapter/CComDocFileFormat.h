// Older Office documents in the compound file format (the published Compound
// File Binary format): the header, the master and sector allocation tables,
// the directory, the short table and the mini stream; the SummaryInformation
// property set (the published OLE property set format); and the text of Word,
// Excel and PowerPoint streams. Renames a carved document after its title and
// subject, or after the first words of its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ProductAdapter/CBaseFileFormat.h"

namespace NORV {

enum COMDOCUMENT_OFFSET_TYPE {
    COMDOC_FIRST_DIRECTORY_SECTOR = 0,
    COMDOC_WORD_DOCUMENT = 1,
    COMDOC_SUMMARY_INFORMATION = 2,
    COMDOC_DOCUMENT_SUMMARY_INFORMATION = 3,
    COMDOC_POWERPOINT_DOCUMENT = 4,
    COMDOC_WORKBOOK = 5,
    COMDOC_PROJ_INFO = 6,
    COMDOC_ROOT_ENTRY = 7,
};

// The SummaryInformation property set; strings in UTF-8, times as FILETIME.
struct COM_DOCUMENT_SUMMARY_INFORMATION {
    uint16_t codePage = 0;
    std::string title;
    std::string subject;
    std::string author;
    std::string keywords;
    std::string comments;
    std::string templateName;
    std::string lastAuthor;
    std::string revisionNumber;
    uint64_t editingTime = 0;
    uint64_t lastPrinted = 0;
    uint64_t created = 0;
    uint64_t lastSaved = 0;
    uint32_t pageCount = 0;
    uint32_t wordCount = 0;
    uint32_t charCount = 0;
    std::string applicationName;
    uint32_t security = 0;
    uint32_t locale = 0;
};

class CComDocFileFormat : public CBaseFileFormat {
public:
    // The longest text the readers collect unless RenameFile sets another.
    static constexpr int kDefaultTextLimit = 0x2000000;

    CComDocFileFormat() = default;
    ~CComDocFileFormat() override = default;
    CComDocFileFormat(const CComDocFileFormat&) = delete;
    CComDocFileFormat& operator=(const CComDocFileFormat&) = delete;

    void RenameFile(int limit) override;

    // Parses a header (the first bytes of the file, length counting the whole
    // image when it is held in memory) and loads the tables through the data
    // window. 0, or -1 with the object left empty.
    int InitInstance(const unsigned char* header, int length);
    void Uninit();

    // The first sector of the selected stream and its size; -1 when the
    // header or directory is missing or no entry has that name.
    int GetDocumentStartSID(COMDOCUMENT_OFFSET_TYPE type, int64_t& sizeBytes) const;
    // The sector chain from start through the short or the normal table; a
    // count of 0 asks for the whole chain. 0, or -1.
    int GetSatChains(bool isShort, int start, std::vector<int>& chain, int count);
    // The bytes of the chain's sectors (invalid ones zero); the length, or -1.
    int64_t GetStream(std::vector<uint8_t>& out, bool isShort, const std::vector<int>& chain);

    // 0 when read (or without sections), -1 when the stream is missing or its
    // section table is cut short.
    int ReadDocumentSummary(COM_DOCUMENT_SUMMARY_INFORMATION* info);
    // Append text within the text limit. Excel: 1 when a string table was
    // reached; Word: 0. PowerPoint replaces text, sets count to its length
    // and answers whether its stream was read.
    int ReadTxtFromExcel2003(std::string& text, unsigned int& count);
    int ReadTxtFromWord2003(std::string& text, unsigned int& count);
    bool ReadTxtFromPowerPoint2003(std::string& text, unsigned int& count);

    void SetTextLimit(int limit) { m_textLimit = limit; }

private:
    bool ReadHeaderFields();
    bool LoadMasterTable();
    bool LoadSectorTable();
    bool LoadDirectory();
    void LoadShortTable();
    void LoadMiniStream();
    // The whole stream of the selected entry, cut to its size; its block size
    // (sector or short sector) goes to blockBytes. False when it yields less
    // than one block.
    bool ReadNamedStream(COMDOCUMENT_OFFSET_TYPE type, std::vector<uint8_t>& out, int& blockBytes);
    bool ReadSector(int sector, uint8_t* out);

    int64_t SectorCount() const;
    int64_t ShortSectorCount() const;
    uint64_t SectorOffset(int sector) const;
    unsigned int HeaderBytes() const;

    std::vector<uint8_t> m_header;
    std::vector<uint8_t> m_masterTable;
    std::vector<uint8_t> m_directory;
    std::vector<uint8_t> m_sectorTable;
    std::vector<uint8_t> m_shortTable;
    std::vector<uint8_t> m_miniStream;
    int m_sectorBytes = 512;
    int m_shortSectorBytes = 64;
    int m_miniStreamCutoff = 4096;
    int m_textLimit = kDefaultTextLimit;
};

IRenameFile* CreateComDocumentRename();

}  // namespace NORV
