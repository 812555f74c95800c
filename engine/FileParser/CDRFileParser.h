// The base of every parser. Used unchanged it is the plain parser, whose
// StartParse only plans the next read inside the held window; concrete
// parsers override the parse and the format check and keep the rest.
#pragma once

#include <atomic>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "FileParser/IDRFileParser.h"

namespace NORV {

class IDRShareMemory;

class CDRFileParser : public IDRFileParser, public CDRReference {
public:
    CDRFileParser(unsigned long long startOffset, eFileParserType type, void* userData,
                  GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParser() override;

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRFileParserInterface".
    void* GetInterface(const char* name) override;
    IDRUnknown* GetShareBuffer() override;
    int IsCheckRemovable() override { return m_nCheckRemovable; }
    int GetParserStat() override { return m_nParserStat; }
    void SetParserStat(int stat) override { m_nParserStat = stat; }
    eFileParserType GetParserType() override { return m_eParserType; }
    void SetParserType(eFileParserType type) override { m_eParserType = type; }
    unsigned long long GetMaxFileSize() override { return m_nMaxFileSize; }
    void SetMaxFileSize(unsigned long long size) override { m_nMaxFileSize = size; }
    unsigned long long GetSector2Offset(unsigned long long) override { return kNoOffset; }
    void SetSector2Offset(unsigned long long, unsigned long long) override {}
    unsigned long long GetConfirmOffset(unsigned long long&, unsigned long long&) override { return kNoOffset; }
    IDRUnknown* GetFileInfo() override { return nullptr; }
    bool UpdateParserBuffer(IDRUnknown* window, unsigned long long offset) override;
    bool GetNextOffsetNeedBufferSize(IDRFileSystem* fileSystem, unsigned long long& nextOffset,
                                     unsigned long long& nextEnd, unsigned long long& readSize, int mode) override;
    int StartParse() override;
    int GetFileSystemType() override;
    unsigned long long GetFileFormatType() override { return m_nFileFormatType; }
    // 0 for null data or fewer than 512 bytes; else 4 with an expected size, 1 without.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    bool IsFreeSpace() override { return m_nFreeSpace != 0; }
    void SetFreeSpace(bool freeSpace) override { m_nFreeSpace = freeSpace ? 1 : 0; }
    int StopParse() override;

    // Drops the held window; every parser calls it when it ends.
    void ClearParserBuffer();

    // Live parsers.
    static std::atomic<long long> m_staticNums;
    // Bytes of live parser objects: each concrete constructor adds its own
    // object size and its destructor takes it back.
    static std::atomic<long long> m_staticMemorySize;

    static constexpr unsigned long long kNoOffset = ~0ull;

protected:
    // A read planned on 512-byte sectors covers 4096 bytes; on larger
    // sectors one sector. 0 for a sector size no read can be planned with.
    static unsigned long long ReadUnitOf(long long bytesPerSector);
    // The read unit on the window's sectors, inside the window and out of
    // it; formats that step by single sectors give the sector size.
    virtual unsigned long long GetReadUnit(int bytesPerSector) const { return ReadUnitOf(bytesPerSector); }
    // Shapes a read planned outside the window, `unit` bytes from `from`,
    // before the file system is asked for its end; false when none can be
    // planned. The base plans it as it is.
    virtual bool FitPlannedRead(IDRFileSystem&, unsigned long long&, unsigned long long&) { return true; }
    // Plans the next read, one unit at m_nCurOffset + m_nCurLength, inside
    // the window: PARSER_STAT_COMPLETE when it is planned (or already was);
    // PARSER_STAT_NEED_DATA, added to the status, when the window does not
    // hold it; PARSER_STAT_END, added to the status, without a window.
    int GetNextOffset(IDRShareMemory* window, int bytesPerSector);

    void* m_pUserData;
    CDRRefPtr<IDRUnknown> m_pShareBuffer;
    GetShareBufferFunc m_pfnGetShareBuffer;
    NotifyParserStatFunc m_pfnNotifyParserStat;
    short m_nCheckRemovable = 0;
    unsigned short m_nFreeSpace = 0;
    int m_nParserStat = 0;
    bool m_bReadPlanned = false;  // m_nNextOffset, m_nNextEnd and m_nReadUnit are valid
    eFileParserType m_eParserType;
    unsigned long long m_nMaxFileSize = 0;
    unsigned long long m_nCurOffset = kNoOffset;  // device byte offset of the data still to examine
    unsigned long long m_nCurLength = 0;          // bytes consumed from m_nCurOffset
    unsigned long long m_nNextOffset = kNoOffset;
    unsigned long long m_nReadUnit = 0;
    unsigned long long m_nNextEnd = kNoOffset;
    unsigned long long m_nWindowOffset = kNoOffset;  // the offset handed over with the last window
    unsigned long long m_nConfirmOffset = kNoOffset;
    unsigned long long m_nStartOffset;
    unsigned long long m_nFileFormatType = 0;  // set by the concrete constructor
    // File records a structure parser produced, read through its node side.
    std::vector<CDRRefPtr<IDRUnknown>> m_vecFileInfos;

private:
    // Plans the next read through the file system, from m_nCurOffset past
    // m_nCurLength bytes: GetNextOffsetNeedBufferSize's work.
    bool PlanRead(IDRFileSystem* fileSystem, int mode);
    bool PlanReadInWindow(IDRShareMemory& window, int bytesPerSector);
};

}  // namespace NORV
