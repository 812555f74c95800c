// Office Open XML documents (docx, xlsx, pptx) are zip archives (the
// published ZIP file format) of XML parts. Renames a carved document after
// the first sheet title of a workbook or the first text of its document,
// shared-string or slide parts, and takes its times from its core properties.
#pragma once

#include <string>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/CBaseFileFormat.h"

namespace NORV {

class COfficeXRename : public CBaseFileFormat {
public:
    enum eNodeMode { kAppNode = 0, kCoreNode = 1, kTextNode = 2 };

    COfficeXRename() = default;
    ~COfficeXRename() override = default;

    void RenameFile(int limit) override;

    // One zip entry of wholeBytes (header, name, extra field and data) at
    // dataOffset, inflated to uncompressedBytes and read in the given mode.
    void AnalyzeOfficeXNode(unsigned long long dataOffset, unsigned long long wholeBytes,
                            unsigned long long uncompressedBytes, int mode);
    void ParseCoreNode(const std::wstring& text);
    void ParseAppNode(const std::wstring& text);
    // out = the text between begin and end; false, out untouched, when
    // begin is not found past the start or nothing lies between them.
    static bool GetNodeText(const std::wstring& text, const std::wstring& begin, const std::wstring& end,
                            std::wstring& out);
    // 1 with the date when its year, month and day are set, else 0.
    int GetCreateTime(tagDRVTIME_& time) const;
    int GetModTime(tagDRVTIME_& time) const;

    const std::string& GetSheetTitle() const { return m_sheetTitle; }
    const std::string& GetDocumentText() const { return m_documentText; }

private:
    // False when the walk must stop.
    bool WalkChunk(const std::vector<unsigned char>& chunk, unsigned int chunkBytes, unsigned long long& chunkStart,
                   unsigned long long extension);
    void ApplyName();
    void ApplyTimes();

    tagDRVTIME_ m_created{};
    tagDRVTIME_ m_modified{};
    std::string m_sheetTitle;
    std::string m_documentText;
    bool m_done = false;
};

IRenameFile* CreateOfficeXRename();

}  // namespace NORV
