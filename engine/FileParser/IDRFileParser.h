// The parser contract shared by structure parsers and content parsers. A
// parser is created at a sector whose bytes matched a registered tag, rates
// that sector, is handed the read window and is driven by StartParse until
// its status says that it has ended; when the bytes it needs next lie outside
// its window it names them (GetNextOffsetNeedBufferSize) and waits.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileSystem;

// Parser kinds; set by each concrete constructor and never changed afterwards.
enum eFileParserType : int {
    FILE_PARSER_TYPE_FILE = 1,       // content parsers
    FILE_PARSER_TYPE_NODE = 3,       // structure nodes grouped into candidate file systems
    FILE_PARSER_TYPE_BOOT = 4,       // boot structures that yield file-system roots
    FILE_PARSER_TYPE_CONTAINER = 5,  // the APFS container superblock
};

// Status bits. The running bit stays set when a parser ends, so StartParse
// returns 5 for a confirmed end, 3 for an unconfirmed one and 0x81 when it
// needs another window. The scanner tests END|COMPLETE first, then
// NEED_DATA, then NEXT_BUFFER; a status with none of them keeps running.
inline constexpr int PARSER_STAT_RUNNING = 0x01;
inline constexpr int PARSER_STAT_END = 0x02;       // ended without a confirmed end
inline constexpr int PARSER_STAT_COMPLETE = 0x04;  // ended with a confirmed result
inline constexpr int PARSER_STAT_NEXT_BUFFER = 0x10;
inline constexpr int PARSER_STAT_NEED_DATA = 0x80;  // the next bytes are not in the held window
inline constexpr int PARSER_STAT_ENDED = PARSER_STAT_END | PARSER_STAT_COMPLETE;

// Confidence levels of CheckFileFormat: 0 rejects, 1 to 4 accept (4 certain).
inline constexpr int PARSER_CONFIDENCE_NONE = 0;
// Also the answer of a parser whose header names another size than the
// positive one it was given.
inline constexpr int PARSER_CONFIDENCE_LOWEST = 1;
inline constexpr int PARSER_CONFIDENCE_CERTAIN = 4;

// Callbacks of the scanner that every parser keeps and none calls.
using GetShareBufferFunc = int (*)(IDRUnknown*& window, void* context, int, int, int, bool);
using NotifyParserStatFunc = int (*)(void* context, IDRUnknown* parser);

// The creation record every parser factory takes; read only during the call.
struct tagFILE_PARSER_PARA {
    unsigned long long nStartOffset;  // device byte offset of the candidate sector
    unsigned long long nFileType;     // packed type id of the matching registration
    void* pUserData;                  // the creator's context
    GetShareBufferFunc pfnGetShareBuffer;
    NotifyParserStatFunc pfnNotifyParserStat;
};

class IDRFileParser;
// The registry's create-function type; the argument is a tagFILE_PARSER_PARA.
using FileParserCreateFunc = IDRFileParser* (*)(void* para);

class IDRFileParser : public virtual IDRUnknown {
public:
    // The held window with one reference added, or null.
    virtual IDRUnknown* GetShareBuffer() = 0;
    virtual int IsCheckRemovable() = 0;
    virtual int GetParserStat() = 0;
    virtual void SetParserStat(int stat) = 0;
    virtual eFileParserType GetParserType() = 0;
    virtual void SetParserType(eFileParserType type) = 0;
    virtual unsigned long long GetMaxFileSize() = 0;
    virtual void SetMaxFileSize(unsigned long long size) = 0;
    virtual unsigned long long GetSector2Offset(unsigned long long sector) = 0;
    virtual void SetSector2Offset(unsigned long long sector, unsigned long long offset) = 0;
    // Leaves both arguments untouched.
    virtual unsigned long long GetConfirmOffset(unsigned long long& first, unsigned long long& second) = 0;
    // A content parser's file record with one reference added, or null.
    virtual IDRUnknown* GetFileInfo() = 0;
    // Holds `window` (an IDRShareMemory); `offset` is the device byte offset
    // of the start sector for a new parser, the buffer position of the
    // planned read for a resumed one. False for a null window.
    virtual bool UpdateParserBuffer(IDRUnknown* window, unsigned long long offset) = 0;
    // The bytes needed next: [nextOffset, nextEnd), read in units of readSize.
    // `mode` is handed on to the file system's GetOffsetEnd.
    virtual bool GetNextOffsetNeedBufferSize(IDRFileSystem* fileSystem, unsigned long long& nextOffset,
                                             unsigned long long& nextEnd, unsigned long long& readSize, int mode) = 0;
    virtual int StartParse() = 0;  // the status
    virtual int GetFileSystemType() = 0;
    virtual unsigned long long GetFileFormatType() = 0;
    // data: the candidate sector inside the window; len: bytes from there to
    // the window's end; size: the expected file size (0 while carving);
    // offset: the device byte offset of data. The confidence level.
    virtual int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) = 0;
    virtual bool IsFreeSpace() = 0;
    virtual void SetFreeSpace(bool freeSpace) = 0;
    // Sets the status to exactly PARSER_STAT_END; returns 0.
    virtual int StopParse() = 0;

protected:
    ~IDRFileParser() override = default;
};

// The plain base parser, one reference, or null (the failure recorded).
extern "C" IDRFileParser* CreateFileParser(unsigned long long startOffset, eFileParserType type, void* userData,
                                           GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);

}  // namespace NORV
