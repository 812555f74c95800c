// The file-type class manager. Every manager starts from the same built-in
// type-to-class table, which is shared read-only; a manager keeps only the
// settings its user changed (and the long type ids it was asked about).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Common/CDRReference.h"
#include "FileParser/IDRFileTypeMgr.h"

namespace NORV {

class CDRFileTypeMgr : public IDRFileTypeMgr, public CDRReference {
public:
    CDRFileTypeMgr();

    void* GetInterface(const char* name) override;
    bool SetFileClass(tagFileTypeSetting* setting, eFileClass index) override;
    bool GetFileClass(tagFileTypeSetting* setting, eFileClass index) override;
    bool SetFileFormat(tagFileFormatSetting* setting, unsigned long long fileType) override;
    bool GetFileFormat(tagFileFormatSetting* setting, unsigned long long fileType) override;
    bool SetMgrDescribe(const char* text, int len) override;
    bool GetMgrDescribe(char* buffer, int size) override;

private:
    struct tagClassRecord {
        long long id = -1;
        unsigned char flag = 0;
        std::string name;
    };

    // The data manager files carved files with its manager while the
    // interface reads the same one through GetFileTypeMgr.
    mutable std::mutex m_lock;
    tagClassRecord m_classes[kFileClassCount];
    // Settings changed by the user, by short-name index (types of 1 to 4
    // letters or digits: "jpg" and "JPG" share one).
    std::unordered_map<uint32_t, tagFileFormatSetting> m_slotSettings;
    // Settings of the other types, by full type id.
    std::unordered_map<unsigned long long, tagFileFormatSetting> m_formatMap;
    std::string m_describe;
};

}  // namespace NORV
