// What every structure parser shares: it is a parser and a node at once, its
// node fields are read and written plainly, its records are its node's file
// records, it learns the scanned device's size and keeps the file system it
// planned a read through. The parsers of NTFS, FAT32, exFAT and APFS
// structures derive from it and override only what their structure needs.
#pragma once

#include "Common/CDRRefPtr.h"
#include "FileParser/CDRFileNode.h"
#include "FileParser/CDRFileParser.h"
#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

class IDRShareMemory;

class CDRStructureParser : public CDRFileParser, public CDRFileNode {
public:
    // "IDRFileParserInterface", "IDRFileNodeInterface", "IDRReferenceInterface"
    // and "IDRUnknownInterface".
    void* GetInterface(const char* name) override;

    void* GetNodePtr() override { return m_pNodePtr; }
    unsigned long long GetNodeType() override { return m_nNodeType; }
    unsigned long long GetNodePosition() override { return m_nNodePosition; }
    unsigned long long GetNodeIndex() override { return m_nNodeIndex; }
    unsigned long long GetNodeIndexType() override { return m_nIndexType; }
    void SetNodePtr(void* handle) override { m_pNodePtr = handle; }
    void SetNodeType(unsigned long long type) override { m_nNodeType = type; }
    void SetNodePosition(unsigned long long position) override { m_nNodePosition = position; }
    void SetNodeIndexType(unsigned long long type) override { m_nIndexType = static_cast<uint8_t>(type); }
    void SetNodeIndex(unsigned long long index) override { m_nNodeIndex = index; }
    // Entry i of the records made, one reference added; null out of range.
    IDRUnknown* GetFileInfos(int index) override;
    IDRUnknown* GetFileInfo() override { return GetFileInfos(0); }
    bool GetMaxEndMinStart(unsigned long long, unsigned long long, unsigned long long&, unsigned long long&) override
    {
        return true;
    }
    int GetTestFileSystemMinNum() override { return 1; }

    // The base planning; a newly planned read also tells the parser the
    // device's size and, the first time, the file system it reads through.
    bool GetNextOffsetNeedBufferSize(IDRFileSystem* fileSystem, unsigned long long& nextOffset,
                                     unsigned long long& nextEnd, unsigned long long& readSize, int mode) override;

    unsigned long long GetDeviceSize() const { return m_deviceSize; }

protected:
    // The window's bytes and where the data at an offset lies in them.
    struct tagWindowBytes {
        unsigned char* buffer = nullptr;
        unsigned long long length = 0;
        unsigned long long position = 0;   // of the offset asked for
        unsigned long long remaining = 0;  // bytes from there to the window's end
    };

    CDRStructureParser(unsigned long long startOffset, unsigned long long typeId, eFileParserType kind, void* context,
                       GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat,
                       unsigned long long nodeDistance, uint8_t indexType);
    ~CDRStructureParser() override;

    // The opening every parse shares: an ended parser drops its window and a
    // parser without one asks for data; null then, with the status set.
    // Otherwise the status is reset to running and the held read window is
    // returned; a held object that is not a window ends the call with
    // `notWindowStatus`.
    IDRShareMemory* OpenParse(int notWindowStatus);
    // On the first parse the current offset becomes the offset the window
    // came with (and the node position too, when asked).
    void TakeWindowOffset(bool moveNode);
    // The opening of a parser that reads whole sectors: OpenParse, then a
    // window sector size that is a positive multiple of 512 (else the parse
    // ends with `stopStatus`), then the first parse's offset. Null when the
    // parse has ended or waits, with the status set.
    IDRShareMemory* OpenSectorParse(int stopStatus, bool moveNode, int& sectorSize);
    // Plans the read at the current offset; false, with the window dropped,
    // while the planned read is not in the window yet.
    bool PlanSectorRead(IDRShareMemory& window, int sectorSize);
    // The bytes at the current offset when at least `needBytes` lie there;
    // otherwise the read plan is dropped and the parse waits for data.
    bool NeedBytesAtOffset(IDRShareMemory& window, unsigned long long needBytes, tagWindowBytes& bytes);
    // A table parser's whole parse: it completes once its first sector is in
    // the window, and ends on a window without a valid sector size.
    int CompleteOnFirstSector();
    // The sector size of the window: a positive multiple of 512, else 0.
    static int WindowSectorSize(IDRShareMemory& window);
    // False when the window has no bytes or the offset lies outside them.
    static bool WindowBytesAt(IDRShareMemory& window, unsigned long long offset, tagWindowBytes& out);
    // Whether the sector at `position` repeats the window's sector before it.
    static bool RepeatsSectorBefore(const tagWindowBytes& bytes, unsigned long long sectorSize);
    // Bytes of the device from an offset to its end; without a known size
    // every offset fits (2^64 - offset), past the end nothing does.
    unsigned long long DeviceBytesFrom(unsigned long long offset) const;
    // Learns the device size from the window's device when it has one.
    void LearnDeviceSize(IDRShareMemory& window);
    void EndParse(int addStatus);
    // Appends a file-system root record (file type 9) of a boot structure:
    // size and file position as given, and the custom data the file-system
    // registry builds the volume from (type, first sector, the first
    // bootLength bytes of the boot sector, four zero bytes). False when the
    // record cannot be made.
    bool AppendRootRecord(unsigned long long fileSystemType, const char* name, unsigned long long sizeBytes,
                          unsigned long long positionSector, unsigned long long startSector, const unsigned char* boot,
                          uint16_t bootLength);

    unsigned long long m_deviceSize = 0;
    CDRRefPtr<IDRFileSystem> m_fileSystem;

private:
    void LearnDeviceSize(IDRUnknown* device);
};

// The factory of every structure parser: null for a null record; the
// failure of a throwing constructor recorded for the calling thread.
template <class Parser>
IDRFileParser* CreateStructureParser(void* para)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileParser*>(nullptr), [&]() -> IDRFileParser* {
        if (!para) return nullptr;
        const tagFILE_PARSER_PARA& p = *static_cast<const tagFILE_PARSER_PARA*>(para);
        return new Parser(p.nStartOffset, p.nFileType, p.pUserData, p.pfnGetShareBuffer, p.pfnNotifyParserStat);
    });
}

}  // namespace NORV
