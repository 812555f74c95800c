// The process-wide parser registry: for every registered file type a create
// function, a tag (signature bytes at a fixed offset from a sector's start),
// a file-system code and a priority. The deep scan asks it at every sector
// which tags match there.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"
#include "FileParser/IDRFileParser.h"

namespace NORV {

// Packed file-type id: the type's name in ASCII, first character lowest;
// names under 8 characters keep the top byte for a variant number. 0 and all
// ones mean no type and are refused everywhere.
using tagFILE_TYPE_RAW = unsigned long long;

enum eFILEPARSERPRIORITY : int {
    FILE_PARSER_PRIORITY_0 = 0,
    FILE_PARSER_PRIORITY_1 = 1,
    FILE_PARSER_PRIORITY_2 = 2,
    FILE_PARSER_PRIORITY_3 = 3,
};

inline constexpr int kMaxParserTagLength = 60;
inline constexpr unsigned kMaxParserTagOffset = 1023;

// One filed registration.
struct _FILE_PARSER_FUNC_ {
    unsigned long long nFileType;
    unsigned long long nFileSystemType;  // 254 for content parsers, the file system's code for structure parsers
    unsigned int nTagOffset;             // 0..1023
    int nPriority;                       // 0..3
    FileParserCreateFunc pfnCreate;
    int nTagLen;  // 1..60
    unsigned char szTag[kMaxParserTagLength];
};

class IDRFileParserMgr : public IDRUnknown {
public:
    // Registers one table row. A base type that names another type makes an
    // alias row, which only records that base. Parsers are never loaded from
    // a library: a row with a library path and a non-zero useLib registers
    // nothing but its base type.
    virtual void RegisterFileParser(const char* libPath, int useLib, unsigned long long fileType,
                                    unsigned long long fileSystemType, FileParserCreateFunc create,
                                    unsigned long long tagOffset, const char* tag, int tagLen,
                                    eFILEPARSERPRIORITY priority, unsigned long long baseType) = 0;
    // The single best match at data (the longest tag, the first on ties):
    // its type id, or 0 with the out-arguments untouched.
    virtual unsigned long long GetParserFileType(const unsigned char* data, int len, FileParserCreateFunc& create,
                                                 unsigned long long& fileSystemType) = 0;
    // 1 when a tag matching at data belongs to the base type of fileType, 0
    // when none does, -1 for bad input, an unknown base or no match at all.
    virtual int IsFileTypeMatchTag(const unsigned char* data, int len, unsigned long long fileType) = 0;
    // Every match at data, offset-0 tags first, then each other offset in the
    // order it was first registered, each bucket in registration order. Fills
    // at most max entries of each non-null array and returns the number of
    // matches, which may exceed max. Safe to call from several threads at once.
    virtual int GetAllParserFileType(const unsigned char* data, int len, FileParserCreateFunc* create,
                                     unsigned long long* fileTypes, unsigned long long* fileSystemTypes, int max) = 0;
    virtual int AddFileTypeScanSuccess(unsigned long long fileType) = 0;  // does nothing, 0
    // The type's name, zero-terminated when there is room: its length, or -1
    // for a null buffer or one shorter than 8 bytes.
    virtual int GetFileExtName(tagFILE_TYPE_RAW fileType, char* out, int outLen) = 0;
    // The first min(len, 7) bytes of name packed as a type id; -1 for null.
    virtual unsigned long long GetTypeFromExtName(const char* name, int len) = 0;

protected:
    ~IDRFileParserMgr() override = default;
};

// The registry with one reference added, made on first use; null only when
// it cannot be made.
extern "C" IDRFileParserMgr* GetFileParserMgr();

}  // namespace NORV
