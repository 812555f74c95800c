/*
 * Keeps opaque pointers in two maps keyed by file extension: user-interface icons that the
 * interface stores, and platform images fetched lazily from the image source. It also keeps three
 * fixed icon slots. Icons are freed only through the clear function the user interface registers,
 * and images only through the source's release function; when either is missing, its pointers are
 * dropped without being freed. The destructor and Reset empty both maps through the Clear
 * functions, and ImageIndexOf turns a file record into a list-row image index through the
 * file-type manager.
 */
#include "ProductAdapter/CDRIconCaches.h"

#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ProductAdapter/ITreeCtrl.h"
#include "glyphora/Glyphora.h"

namespace NORV {

tagPlatformImageSource DefaultPlatformImageSource()
{
    tagPlatformImageSource source;
    source.imageForType = &TVRGetCGImageRefFromFileType;
    source.release = &TvrReleaseCGImageRef;
    return source;
}

CDRIconCaches::CDRIconCaches(tagPlatformImageSource images)
    : m_images(images), m_str2QtIconMap(std::make_unique<IconMap>()), m_str2CGImgMap(std::make_unique<IconMap>())
{
}

CDRIconCaches::~CDRIconCaches()
{
    ClearQtIconMap();
    ClearCGImgMap();
}

void CDRIconCaches::Reset()
{
    ClearQtIconMap();
    ClearCGImgMap();
    m_str2QtIconMap = std::make_unique<IconMap>();
    m_str2CGImgMap = std::make_unique<IconMap>();
    ClearIcon();
    if (!m_fileTypeIconMgr) m_fileTypeIconMgr = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
}

void* CDRIconCaches::GetIconFromIndex(int code, void*& qtIcon, const char* name)
{
    // Drive and folder codes, and names with no extension, get no image here.
    if (!name || code == kIconCodeDrive || code == kIconCodeFolder) return nullptr;
    const std::string extension = ExtensionOf(name);
    if (extension.empty()) return nullptr;
    if (m_str2QtIconMap) {
        const auto icon = m_str2QtIconMap->find(extension);
        if (icon != m_str2QtIconMap->end() && icon->second) qtIcon = icon->second;
    }
    // An icon found in the cache, or one the caller already put in qtIcon, skips the image lookup
    // and the function returns null.
    if (qtIcon || !m_str2CGImgMap) return nullptr;
    // operator[] inserts a null entry on the first lookup; if the fetch fails the entry stays null
    // and the next call tries again.
    void*& image = (*m_str2CGImgMap)[extension];
    if (!image && m_images.imageForType) image = m_images.imageForType(extension.c_str());
    return image;
}

bool CDRIconCaches::SetQIconFromIndex(int code, void* icon, const char* name, bool replace)
{
    if (!name || !icon) return false;
    // The plain-file, drive and folder codes store into their fixed slot whatever the extension of
    // name is.
    if (void** fixed = FixedIconSlot(code)) return PutIcon(*fixed, icon, replace);
    const std::string extension = ExtensionOf(name);
    // Once an extension gets a user-interface icon, its cached platform image is released and
    // dropped.
    ForgetImage(extension);
    if (!m_str2QtIconMap) return false;
    return PutIcon((*m_str2QtIconMap)[extension], icon, replace);
}

bool CDRIconCaches::SetClearQtIconFunc(bool (*clear)(void*), bool force)
{
    // A clear function already registered is kept unless force is set.
    if (!clear || (m_pfuncClearQticon && !force)) return false;
    m_pfuncClearQticon = clear;
    return true;
}

void CDRIconCaches::ClearIcon()
{
    if (!m_pfuncClearQticon) return;
    for (void** slot : {&m_pqFolderIcon, &m_pqNomalIcon, &m_pqDriveIcon}) {
        if (*slot) m_pfuncClearQticon(*slot);
        *slot = nullptr;
    }
}

void CDRIconCaches::ClearQtIconMap()
{
    if (!m_str2QtIconMap) return;
    if (m_pfuncClearQticon) {
        for (auto& entry : *m_str2QtIconMap)
            if (entry.second) m_pfuncClearQticon(entry.second);
    }
    // The map itself is freed here: until Reset makes a new one, SetQIconFromIndex returns false
    // for names by extension and no cached icon is found.
    m_str2QtIconMap.reset();
}

void CDRIconCaches::ClearCGImgMap()
{
    if (!m_str2CGImgMap) return;
    if (m_images.release) {
        for (auto& entry : *m_str2CGImgMap)
            if (entry.second) m_images.release(entry.second);
    }
    m_str2CGImgMap.reset();
}

long long CDRIconCaches::ImageIndexOf(IDRFileInfo* record)
{
    if (!record) return CDRProductAdapter::m_iFolderIcon;
    if (record->IsFolder() == 1) {
        const unsigned long long type = record->GetFileType();
        const bool plainFolder = type == kDRFileTypeFolder || type == kDRFileTypeFolder2 ||
                                 type == kDRFileTypeDesktop || type == kDRFileTypeRecycleBin;
        return plainFolder ? CDRProductAdapter::m_iFolderIcon : CDRProductAdapter::m_iDriveIcon;
    }
    const std::string extension = ExtensionOf(RecordNameUtf8(record));
    if (extension.empty()) return CDRProductAdapter::m_iNomalIcon;
    const unsigned long long typeId = GetFileTypeExtName(extension);
    // -1 when the extension names no known type, or when no manager exists yet because Reset has
    // not run.
    if (typeId == kNoFileTypeName || typeId == kInvalidFileTypeId || !m_fileTypeIconMgr) return -1;
    tagFileFormatSetting setting{kFileClassOther, -1};
    if (m_fileTypeIconMgr->GetFileFormat(&setting, typeId) && setting.nValue != -1) return setting.nValue;
    // A type with no stored index, or with -1, is given 0 and written back, so the next lookup
    // finds 0.
    setting.nValue = 0;
    m_fileTypeIconMgr->SetFileFormat(&setting, typeId);
    return 0;
}

void** CDRIconCaches::FixedIconSlot(int code)
{
    switch (code) {
    case kIconCodePlainFile: return &m_pqNomalIcon;
    case kIconCodeDrive: return &m_pqDriveIcon;
    case kIconCodeFolder: return &m_pqFolderIcon;
    default: return nullptr;
    }
}

bool CDRIconCaches::PutIcon(void*& slot, void* icon, bool replace)
{
    if (!slot) {
        slot = icon;
        return true;
    }
    // Storing the held icon again must not free it.
    if (slot == icon) return true;
    // Without replace, or without a clear function, the held icon stays and the new one is not
    // stored.
    if (!replace || !m_pfuncClearQticon) return false;
    m_pfuncClearQticon(slot);
    slot = icon;
    return true;
}

void CDRIconCaches::ForgetImage(const std::string& extension)
{
    if (!m_str2CGImgMap) return;
    const auto image = m_str2CGImgMap->find(extension);
    if (image == m_str2CGImgMap->end() || !image->second) return;
    if (m_images.release) m_images.release(image->second);
    m_str2CGImgMap->erase(image);
}

}  // namespace NORV
