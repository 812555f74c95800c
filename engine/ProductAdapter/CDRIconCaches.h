// Icons of the result views kept for the user interface: one user-interface
// icon and one platform image per file extension, the three fixed icons, and
// the image index of each file type. The engine never draws: it keeps opaque
// pointers, hands them back, and frees user-interface icons only through the
// function the user interface registers. No lock: the user interface sets
// and reads icons on its own thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "Common/CDRRefPtr.h"
#include "FileParser/IDRFileTypeMgr.h"

namespace NORV {

class IDRFileInfo;

// Where platform images come from; the icon library by default.
struct tagPlatformImageSource {
    void* (*imageForType)(const char* extension) = nullptr;
    void (*release)(void* image) = nullptr;
};
tagPlatformImageSource DefaultPlatformImageSource();

class CDRIconCaches {
public:
    explicit CDRIconCaches(tagPlatformImageSource images = DefaultPlatformImageSource());
    ~CDRIconCaches();
    CDRIconCaches(const CDRIconCaches&) = delete;
    CDRIconCaches& operator=(const CDRIconCaches&) = delete;

    // Empty maps, fixed icons given back, the file-type icon manager made
    // unless it exists.
    void Reset();

    // The platform image for the extension of `name`, or null; a cached
    // user-interface icon is handed out through qtIcon instead.
    void* GetIconFromIndex(int code, void*& qtIcon, const char* name);
    bool SetQIconFromIndex(int code, void* icon, const char* name, bool replace);
    bool SetClearQtIconFunc(bool (*clear)(void*), bool force);
    void ClearIcon();
    void ClearQtIconMap();
    void ClearCGImgMap();

    // The list-row image index of a record (null: a folder's).
    long long ImageIndexOf(IDRFileInfo* record);

private:
    using IconMap = std::unordered_map<std::string, void*>;

    void** FixedIconSlot(int code);
    bool PutIcon(void*& slot, void* icon, bool replace);
    void ForgetImage(const std::string& extension);

    tagPlatformImageSource m_images;
    std::unique_ptr<IconMap> m_str2QtIconMap;
    std::unique_ptr<IconMap> m_str2CGImgMap;
    void* m_pqNomalIcon = nullptr;
    void* m_pqFolderIcon = nullptr;
    void* m_pqDriveIcon = nullptr;
    bool (*m_pfuncClearQticon)(void*) = nullptr;
    CDRRefPtr<IDRFileTypeMgr> m_fileTypeIconMgr;
};

}  // namespace NORV
