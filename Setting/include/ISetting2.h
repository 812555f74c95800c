// Settings store of the settings library libSetting: text values under keys,
// grouped in sections ("sessions"), kept in an INI or an XML file. Sections
// and keys are enumerated in sorted order by index; a null section means
// "General". Every returned text points into the store and stays valid until
// that entry is replaced or deleted or the store is freed. One thread uses a
// store at a time. Texts are UTF-8.
#pragma once

class ISetting2 {
public:
    virtual int GetSessionCount() = 0;
    // Null when the index is out of range.
    virtual const char* GetSessionName(int section) = 0;
    virtual int GetSessionKeyCount(int section) = 0;
    virtual const char* GetSessionKey(int section, int key) = 0;
    virtual const char* GetSessionValue(int section, int key) = 0;
    // A missing or empty value answers the default.
    virtual const char* GetString(const char* section, const char* key, const char* defaultValue) = 0;
    virtual long long GetInteger(const char* section, const char* key, const long long& defaultValue) = 0;
    virtual double GetDouble(const char* section, const char* key, const double& defaultValue) = 0;
    virtual bool GetBoolean(const char* section, const char* key, const bool& defaultValue) = 0;
    // Change the store only; the file is written by SaveFile or by Free.
    virtual bool SetString(const char* section, const char* key, const char* value) = 0;
    virtual bool SetInteger(const char* section, const char* key, const long long& value) = 0;
    virtual bool SetDouble(const char* section, const char* key, const double& value) = 0;
    virtual bool SetBoolean(const char* section, const char* key, const bool& value) = 0;
    virtual bool DelKey(const char* section, const char* key) = 0;
    virtual bool SaveFile() = 0;
    // Destroys the store; a store never is deleted by its caller.
    virtual void Free() = 0;

protected:
    ~ISetting2() = default;
};

// type 0: INI file, 1: XML file. mode bit 0 (1): write at Free; bit 1 (2):
// read at creation; bit 2 (4): both. Null for a null path or when the store
// cannot be built.
extern "C" ISetting2* CreateSetting2(const char* path, int type, int mode);
