// Settings store of the first-generation settings library Setting: the store
// of ISetting2.h with wide-character text in memory and in the interface; a
// null section means L"General".
#pragma once

class ISetting {
public:
    virtual int GetSessionCount() = 0;
    virtual const wchar_t* GetSessionName(int section) = 0;
    virtual int GetSessionKeyCount(int section) = 0;
    virtual const wchar_t* GetSessionKey(int section, int key) = 0;
    virtual const wchar_t* GetSessionValue(int section, int key) = 0;
    virtual const wchar_t* GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) = 0;
    virtual long long GetInteger(const wchar_t* section, const wchar_t* key, const long long& defaultValue) = 0;
    virtual double GetDouble(const wchar_t* section, const wchar_t* key, const double& defaultValue) = 0;
    virtual bool GetBoolean(const wchar_t* section, const wchar_t* key, const bool& defaultValue) = 0;
    virtual bool SetString(const wchar_t* section, const wchar_t* key, const wchar_t* value) = 0;
    virtual bool SetInteger(const wchar_t* section, const wchar_t* key, const long long& value) = 0;
    virtual bool SetDouble(const wchar_t* section, const wchar_t* key, const double& value) = 0;
    virtual bool SetBoolean(const wchar_t* section, const wchar_t* key, const bool& value) = 0;
    virtual bool DelKey(const wchar_t* section, const wchar_t* key) = 0;
    virtual bool SaveFile() = 0;
    virtual void Free() = 0;

protected:
    ~ISetting() = default;
};

// The file form follows the path's last three characters, ignoring letter
// case, for paths of at least five characters: "xml" or "ini"; any other path
// gives null. The store reads its file at creation and, with saveOnFree, writes
// it at Free.
extern "C" ISetting* CreateSetting(const wchar_t* path, bool saveOnFree);
