/*
 * Implements the shared structure-parser steps: creation and interface lookup, access to the
 * records a parser appends, read planning that learns the device size, and the sector-parse
 * pipeline. A parse call goes OpenParse (or OpenSectorParse), TakeWindowOffset, PlanSectorRead,
 * then NeedBytesAtOffset, and finishes with EndParse, which ORs status bits into m_nParserStat and
 * drops the window. The helpers WindowBytesAt, RepeatsSectorBefore and DeviceBytesFrom work only
 * on plain values. AppendRootRecord builds a root record with a fixed little-endian custom-data
 * layout.
 */
#include "FileParser/CDRStructureParser.h"

#include <cstring>
#include <vector>

#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

CDRStructureParser::CDRStructureParser(unsigned long long startOffset, unsigned long long typeId, eFileParserType kind,
                                       void* context, GetShareBufferFunc getShareBuffer,
                                       NotifyParserStatFunc notifyParserStat, unsigned long long nodeDistance,
                                       uint8_t indexType)
    : CDRFileParser(startOffset, kind, context, getShareBuffer, notifyParserStat)
{
    // The format type and the node type both take typeId, and the node begins at the parser's
    // start offset.
    m_nFileFormatType = typeId;
    m_nNodePosition = startOffset;
    m_nNodeType = typeId;
    m_nNodeDistance = nodeDistance;
    m_nIndexType = indexType;
}

CDRStructureParser::~CDRStructureParser() = default;

void* CDRStructureParser::GetInterface(const char* name)
{
    IDRUnknown* root = static_cast<IDRFileParser*>(this);
    IDRFileParser* parser = this;
    IDRFileNode* node = this;
    return FindInterface(name, static_cast<CDRReference*>(this), root,
                         {{kIDRFileParserInterface, parser}, {kIDRFileNodeInterface, node}});
}

IDRUnknown* CDRStructureParser::GetFileInfos(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_vecFileInfos.size()) return nullptr;
    // The CDRRefPtr copy adds a reference and Detach hands it out without releasing it, so the
    // caller owns one reference.
    return CDRRefPtr<IDRUnknown>(m_vecFileInfos[static_cast<size_t>(index)]).Detach();
}

bool CDRStructureParser::GetNextOffsetNeedBufferSize(IDRFileSystem* fileSystem, unsigned long long& nextOffset,
                                                     unsigned long long& nextEnd, unsigned long long& readSize,
                                                     int mode)
{
    // This is read before the base call, so only a call that newly plans a read learns the device
    // size; a plan that is still held does not ask again.
    const bool wasPlanned = m_bReadPlanned;
    const bool planned = CDRFileParser::GetNextOffsetNeedBufferSize(fileSystem, nextOffset, nextEnd, readSize, mode);
    if (planned && !wasPlanned && fileSystem) {
        LearnDeviceSize(fileSystem->GetDevice());
        // Only the first file system is kept, with its own reference; later ones are ignored.
        if (!m_fileSystem) m_fileSystem = CDRRefPtr<IDRFileSystem>::Share(fileSystem);
    }
    return planned;
}

void CDRStructureParser::LearnDeviceSize(IDRShareMemory& window)
{
    if (m_deviceSize == 0) LearnDeviceSize(window.GetDevice());
}

void CDRStructureParser::LearnDeviceSize(IDRUnknown* device)
{
    // Adopt takes over the reference GetDevice handed out, so it is released on every return;
    // dynamic_cast of null yields null.
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(device);
    IDRDevice* asDevice = dynamic_cast<IDRDevice*>(held.Get());
    if (!asDevice) return;
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(asDevice->GetFileHandle());
    if (!handle) return;
    const long long size = handle->GetSize();
    // A size of 0 or less leaves m_deviceSize at 0, which DeviceBytesFrom treats as an unbounded
    // device.
    if (size > 0) m_deviceSize = static_cast<unsigned long long>(size);
}

IDRShareMemory* CDRStructureParser::OpenParse(int notWindowStatus)
{
    if (m_nParserStat & PARSER_STAT_ENDED) {
        ClearParserBuffer();
        return nullptr;
    }
    if (!m_pShareBuffer) {
        // ORed, so the bits already set are kept.
        m_nParserStat |= PARSER_STAT_NEED_DATA;
        return nullptr;
    }
    // Assignment clears every earlier bit, NEED_DATA included, before this parse runs.
    m_nParserStat = PARSER_STAT_RUNNING;
    IDRShareMemory* window = dynamic_cast<IDRShareMemory*>(m_pShareBuffer.Get());
    if (!window) {
        // The status is replaced, not ORed, and null is returned.
        m_nParserStat = notWindowStatus;
        ClearParserBuffer();
    }
    return window;
}

void CDRStructureParser::TakeWindowOffset(bool moveNode)
{
    // This acts only once, while no current offset is set and the window brings one, so later
    // calls keep the parser's progress.
    if (m_nCurOffset != kNoOffset || m_nWindowOffset == kNoOffset) return;
    m_nCurOffset = m_nWindowOffset;
    if (moveNode) m_nNodePosition = m_nWindowOffset;
}

IDRShareMemory* CDRStructureParser::OpenSectorParse(int stopStatus, bool moveNode, int& sectorSize)
{
    IDRShareMemory* window = OpenParse(PARSER_STAT_RUNNING | stopStatus);
    if (!window) return nullptr;
    sectorSize = WindowSectorSize(*window);
    if (sectorSize == 0) {
        EndParse(stopStatus);
        return nullptr;
    }
    TakeWindowOffset(moveNode);
    return window;
}

bool CDRStructureParser::PlanSectorRead(IDRShareMemory& window, int sectorSize)
{
    // Any result but complete drops the window, so the next call waits for data holding the
    // planned read.
    if (GetNextOffset(&window, sectorSize) == PARSER_STAT_COMPLETE) return true;
    ClearParserBuffer();
    return false;
}

bool CDRStructureParser::NeedBytesAtOffset(IDRShareMemory& window, unsigned long long needBytes, tagWindowBytes& bytes)
{
    if (WindowBytesAt(window, m_nCurOffset, bytes) && bytes.remaining >= needBytes) return true;
    // With the plan dropped, the next GetNextOffsetNeedBufferSize plans again and relearns the
    // device size.
    m_bReadPlanned = false;
    EndParse(PARSER_STAT_NEED_DATA);
    return false;
}

int CDRStructureParser::CompleteOnFirstSector()
{
    int sectorSize = 0;
    IDRShareMemory* window = OpenSectorParse(PARSER_STAT_END, true, sectorSize);
    if (!window || !PlanSectorRead(*window, sectorSize)) return m_nParserStat;
    tagWindowBytes bytes;
    // The parse completes only when a whole sector lies at the offset; otherwise NeedBytesAtOffset
    // has already set NEED_DATA.
    if (NeedBytesAtOffset(*window, static_cast<unsigned>(sectorSize), bytes)) EndParse(PARSER_STAT_COMPLETE);
    return m_nParserStat;
}

int CDRStructureParser::WindowSectorSize(IDRShareMemory& window)
{
    const int size = window.GetBytesPerSector();
    // For example, 4096 gives 4096, while 520 or 0 gives 0.
    return size > 0 && size % 512 == 0 ? size : 0;
}

bool CDRStructureParser::WindowBytesAt(IDRShareMemory& window, unsigned long long offset, tagWindowBytes& out)
{
    void* buffer = nullptr;
    const int length = window.GetBuffer(buffer);
    if (length < 0 || !buffer) return false;
    const long long remaining = window.GetBufferSize(offset);
    // The remaining count is measured to the window's end, so position = length − remaining; for
    // example, length 8192 and remaining 4096 give position 4096.
    if (remaining <= 0 || remaining > length) return false;
    out.buffer = static_cast<unsigned char*>(buffer);
    out.length = static_cast<unsigned long long>(length);
    out.remaining = static_cast<unsigned long long>(remaining);
    out.position = out.length - out.remaining;
    return true;
}

bool CDRStructureParser::RepeatsSectorBefore(const tagWindowBytes& bytes, unsigned long long sectorSize)
{
    // A whole sector is needed both before and at the position; with 512 and position 512, bytes
    // 0–511 are compared with 512–1023.
    if (bytes.position < sectorSize || bytes.remaining < sectorSize) return false;
    const unsigned char* sector = bytes.buffer + bytes.position;
    return std::memcmp(sector - sectorSize, sector, sectorSize) == 0;
}

unsigned long long CDRStructureParser::DeviceBytesFrom(unsigned long long offset) const
{
    // Unsigned wrap gives 2^64 − offset, for example 2^64 − 1000 for offset 1000; offset 0 cannot
    // give 2^64, so it returns the maximum instead.
    if (m_deviceSize == 0) return offset == 0 ? ~0ull : 0 - offset;
    return offset < m_deviceSize ? m_deviceSize - offset : 0;
}

bool CDRStructureParser::AppendRootRecord(unsigned long long fileSystemType, const char* name,
                                          unsigned long long sizeBytes, unsigned long long positionSector,
                                          unsigned long long startSector, const unsigned char* boot,
                                          uint16_t bootLength)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    if (!record) return false;
    DR_FILE_INFORMATION info{};
    info.FileIndex = kDRNoId;
    info.FileSize = sizeBytes;
    info.FilePosition = positionSector;
    info.ParentPosition = kDRNoId;
    SetInfoFlag(info.Flags, DRInfoFlag::FileNameCodeType, kDRFileNameUtf8);
    SetInfoFlag(info.Flags, DRInfoFlag::FileType, kDRFileTypeFileSystemRoot);
    record->SetFileInfo(&info, sizeof(info));
    record->SetFileName(name, static_cast<int>(std::strlen(name)));
    // Custom data: type (u64), first sector (u64), boot length (u16), boot
    // position 0 (u16), the boot bytes, four zero bytes.
    constexpr size_t kHeader = 20;
    constexpr size_t kTail = 4;
    // With bootLength 512 this is 536 bytes; bytes 18–19 (the boot position) and the tail stay
    // zero from the initialisation.
    std::vector<unsigned char> custom(kHeader + bootLength + kTail, 0);
    // The bytes are written low byte first whatever the host's byte order.
    for (size_t k = 0; k < 8; ++k) {
        custom[k] = static_cast<unsigned char>(fileSystemType >> (8 * k));
        custom[8 + k] = static_cast<unsigned char>(startSector >> (8 * k));
    }
    custom[16] = static_cast<unsigned char>(bootLength);
    custom[17] = static_cast<unsigned char>(bootLength >> 8);
    std::memcpy(custom.data() + kHeader, boot, bootLength);
    record->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    // The vector holds its own reference; the adopted one is released on return.
    m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>(record));
    return true;
}

void CDRStructureParser::EndParse(int addStatus)
{
    m_nParserStat |= addStatus;
    ClearParserBuffer();
}

}  // namespace NORV
