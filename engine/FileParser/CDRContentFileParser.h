// The content parsers' common part: a carving parser finds one file of its
// format from a tag-matched sector, walks it through the scan's read windows
// and describes it in one file record named from its start sector. A format
// gives the step it takes on the bytes at the current offset; this class
// plans each step inside the held window, parks the parser when the next
// bytes lie outside it, lets the format end the walk where the disk ends and
// fills the record when the walk ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParser.h"
#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

class CDRContentFileParser : public CDRFileParser {
public:
    ~CDRContentFileParser() override;

    IDRUnknown* GetFileInfo() override;
    bool GetNextOffsetNeedBufferSize(IDRFileSystem* fileSystem, unsigned long long& nextOffset,
                                     unsigned long long& nextEnd, unsigned long long& readSize, int mode) override;
    int StartParse() override;
    int GetFileSystemType() override { return kFileSystemUnknown; }

protected:
    explicit CDRContentFileParser(const tagFILE_PARSER_PARA& para);

    // What a format step answers besides the status bits that end the file.
    static constexpr int kGoOn = 0;

    // The file's size has reached the format's cap: the walk ends before
    // any step, without a confirmed end.
    virtual bool CapReached() const { return false; }
    // Status bits that end the walk before the next step, 0 to go on.
    virtual int EndsBeforeStep() const { return 0; }
    // One step on the readable bytes at the current offset: either sets
    // m_nCurLength to the bytes taken (m_fileSize grown) and answers kGoOn,
    // or answers PARSER_STAT_COMPLETE or PARSER_STAT_END. At the disk's end
    // it is given no bytes and answers how a file ending there ends.
    virtual int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) = 0;
    // The record name's printf pattern, with the start sector as its number.
    virtual const char* NamePattern() const = 0;

    // The read unit of formats that need one sector ahead, also on 512-byte sectors.
    static unsigned long long SectorReadUnit(int bytesPerSector)
    {
        return bytesPerSector > 0 && bytesPerSector % 512 == 0 ? static_cast<unsigned long long>(bytesPerSector) : 0;
    }

    // The current offset lies in the tag-matched sector.
    bool InFirstSector(int bytesPerSector) const;
    // A read planned at the disk's end is shortened to the bytes the disk has.
    bool FitPlannedRead(IDRFileSystem& fileSystem, unsigned long long& from, unsigned long long& unit) override;

    unsigned long long m_startSector = kNoOffset;
    unsigned long long m_fileSize = 0;  // bytes of the file found so far

private:
    int Walk(IDRShareMemory& window, int bytesPerSector);
    // The base's planning, and at the end of the disk a shorter read unit:
    // a file that ends in the disk's last sectors has no unit behind it; a
    // walk standing on the disk's end is told so, parked before or not.
    int PlanNext(IDRShareMemory& window, int bytesPerSector);
    // Ends the walk with the format's answer for a position that holds no bytes.
    int EndAtDiskEnd(int bytesPerSector);
    // The file as found ends past the disk it was read from.
    bool RunsPastDiskEnd();
    // First byte past the file system that parked this parser.
    unsigned long long DiskEnd(IDRFileSystem& fileSystem) const;
    // First byte past the disk the window was read from: the parking file
    // system's end, else the window's device's; kNoOffset when unknown.
    unsigned long long DiskEnd(IDRShareMemory& window) const;
    int Finish();
    void MakeFileInfo();

    CDRRefPtr<IDRFileInfo> m_fileInfo;
    CDRRefPtr<IDRFileSystem> m_fileSystem;
    bool m_atDiskEnd = false;  // parked on the disk's end, run again only to end
};

// The factory of every content parser: null for a null record; the failure
// of a throwing constructor recorded for the calling thread.
template <class Parser>
IDRFileParser* CreateContentFileParser(void* para)
{
    if (!para) return nullptr;
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileParser*>(nullptr), [&]() -> IDRFileParser* {
        return new Parser(*static_cast<const tagFILE_PARSER_PARA*>(para));
    });
}

}  // namespace NORV
