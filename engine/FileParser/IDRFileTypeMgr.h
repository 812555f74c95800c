// The file-type class manager: sorts packed file-type ids into thirteen file
// classes and keeps, per class and per type, a small setting of its user's.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

enum eFileClass : int {
    kFileClassOther = 0,
    kFileClassVideos = 1,
    kFileClassAudios = 2,
    kFileClassCompressFiles = 3,
    kFileClassMails = 4,
    kFileClassOffice2003Documents = 5,
    kFileClassOffice2007Documents = 6,
    kFileClassPictures = 7,
    kFileClassPdf = 8,
    kFileClassTextFile = 9,
    kFileClassXml = 10,
    kFileClassSourceCode = 11,
    kFileClassExe = 12,
};
inline constexpr int kFileClassCount = 13;

// Setting of a file class.
struct tagFileTypeSetting {
    long long nId;        // the user's value (the data manager: the class folder id); -1 when none
    unsigned char bFlag;  // the user's flag byte
    char szName[256];     // class name, at most 255 characters, zero-terminated
};

// Setting of one file type.
struct tagFileFormatSetting {
    unsigned long long nClass;  // eFileClass; 0 for a type never classed
    long long nValue;           // the user's value (the data manager: the extension folder id); -1 when none
};

class IDRFileTypeMgr : public IDRUnknown {
public:
    // Class operations: false for a null setting or a class outside 0..12.
    // SetFileClass copies id, flag and name; GetFileClass fills all three.
    virtual bool SetFileClass(tagFileTypeSetting* setting, eFileClass index) = 0;
    virtual bool GetFileClass(tagFileTypeSetting* setting, eFileClass index) = 0;
    // Type operations: false for a null setting. A type the manager does not
    // know reads {0, -1}.
    virtual bool SetFileFormat(tagFileFormatSetting* setting, unsigned long long fileType) = 0;
    virtual bool GetFileFormat(tagFileFormatSetting* setting, unsigned long long fileType) = 0;
    // The text up to its terminating zero; len is not used. false for null.
    virtual bool SetMgrDescribe(const char* text, int len) = 0;
    // Copies the description without a terminator; false for a null buffer
    // or a description longer than size.
    virtual bool GetMgrDescribe(char* buffer, int size) = 0;

protected:
    ~IDRFileTypeMgr() override = default;
};

// A new manager with one reference, or null (the failure recorded).
extern "C" IDRFileTypeMgr* CreateFileTypeMgr();

}  // namespace NORV
