/*
 * Keeps the name, id and flag of each file class, plus the per-type format settings a user
 * changed. Lookups fall back on a built-in type-to-class table. KeyOf decides whether a type id is
 * looked up by its short-name index or by its full id, and the built-in table and the user maps
 * are keyed the same way. Every getter and setter except GetInterface holds m_lock while it
 * touches the records.
 */
#include "FileParser/CDRFileTypeMgr.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "DataRecoveryCommon/DRUtility.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// clang-format off
const char* const kClassNames[kFileClassCount] = {
    "Other", "Videos", "Audios", "Compress Files", "Mails", "Office2003 Documents", "Office2007 Documents",
    "Pictures", "PDF", "Text File", "XML", "Source Code", "Exe",
};
// clang-format on

// The built-in classes of the types; a variant number goes into the top byte
// of each id of its row. Classes 0, 10 and 11 have no built-in types.
struct tagBuiltInClass {
    eFileClass fileClass;
    const char* types;
    // This is 0 for most rows; "reg" is filed with variant 1.
    unsigned char variant = 0;
};

// A key named in two rows keeps the class of the first, because the table is built with emplace.
const tagBuiltInClass kBuiltInClasses[] = {
    {kFileClassPdf, "fdf pdf"},
    {kFileClassMails, "pst"},
    {kFileClassExe, "divx exe dll bin ocx gho lib sys 386 shtm vxd"},
    {kFileClassCompressFiles, "zip rar arj cab emmx 7z"},
    {kFileClassPictures,
     "bmp gif png jpg jpeg jif jpe psd psp tif tiff tga dib ico phd pcx svg dxf wmf emf eps ani cur rdc dpx sit "
     "skd xv drw dwg cr2 dng pef nef dcr sr2 arw orf raf x3f mef mrw raw cam"},
    {kFileClassTextFile,
     "c h chm rtf txt app bat cpp log xml cfg htm html bak asp class css aspx cmd csv dsw hlp ini ink java js jsp "
     "man mht mk msi obj php php3 php4 prj text vb vbe wpf"},
    {kFileClassTextFile, "reg", 1},
    {kFileClassAudios, "aif aiff aifc acf ace au ra rns acm flac mid midi mp3 wma wav ogg"},
    {kFileClassVideos,
     "3g2 3gp ggz avi asf mov movie mp4 mpe mpeg mpg mv dvd rm rmvb wmv wm m4a m2ts mts ifo flv m4v mkv vob dat"},
    {kFileClassOffice2003Documents, "pps ppt xls xla doc dot"},
    {kFileClassOffice2007Documents,
     "docx dotx pptx xlsx xltx xlsm xlsb xlam pptm potx potm ppam ppsx ppsm dotm docm suo"},
};

// Types of 1 to 4 letters or digits are found by their short-name index,
// every other type by its full id.
constexpr uint32_t kShortNameSlots = 38 * 38 * 38 * 38;

// bySlot says whether key is a short-name index or a full type id.
struct tagFormatKey {
    bool bySlot;
    unsigned long long key;
};

tagFormatKey KeyOf(unsigned long long fileType)
{
    // Counts the nonzero bytes from the lowest up to the first zero byte, at most 8; an id whose
    // low four bytes are nonzero and whose fifth is zero gives 4.
    unsigned nameLength = 0;
    while (nameLength < 8 && ((fileType >> (8 * nameLength)) & 0xFF) != 0) ++nameLength;
    // Longer names pass 4; an index of 38^4 = 2,085,136 or more falls back to the full id.
    const uint32_t index = GetIndexFromType(fileType, static_cast<unsigned char>(std::min(nameLength, 4u)));
    if (index < kShortNameSlots) return {true, index};
    return {false, fileType};
}

// The built-in table, made once and shared read-only by every manager.
struct tagBuiltInTable {
    std::unordered_map<unsigned long long, eFileClass> bySlot;
    std::unordered_map<unsigned long long, eFileClass> byId;

    // Splits each row's list on whitespace, makes each word's id with the row's variant, and files
    // it where KeyOf sends it.
    tagBuiltInTable()
    {
        for (const tagBuiltInClass& row : kBuiltInClasses) {
            std::istringstream words(row.types);
            std::string word;
            while (words >> word) {
                const tagFormatKey key = KeyOf(MakeFileTypeId(word, row.variant));
                (key.bySlot ? bySlot : byId).emplace(key.key, row.fileClass);
            }
        }
    }

    unsigned long long ClassOf(const tagFormatKey& key) const
    {
        const auto& table = key.bySlot ? bySlot : byId;
        const auto found = table.find(key.key);
        return found == table.end() ? kFileClassOther : found->second;
    }
};

const tagBuiltInTable& BuiltInTable()
{
    // A function-local static: it is built on the first call, and C++ guarantees it is initialised
    // once across threads.
    static const tagBuiltInTable table;
    return table;
}

}  // namespace

CDRFileTypeMgr::CDRFileTypeMgr()
{
    // Each class starts with its built-in name, id -1 and flag 0.
    for (int i = 0; i < kFileClassCount; ++i) m_classes[i].name = kClassNames[i];
    // Builds the shared table now rather than on a first GetFileFormat, which reads it under
    // m_lock.
    BuiltInTable();
}

void* CDRFileTypeMgr::GetInterface(const char* name)
{
    IDRFileTypeMgr* self = this;
    return FindInterface(name, this, self, {{kIDRFileTypeMgrInterface, self}});
}

bool CDRFileTypeMgr::SetFileClass(tagFileTypeSetting* setting, eFileClass index)
{
    if (!setting || index < 0 || index >= kFileClassCount) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    tagClassRecord& record = m_classes[index];
    record.id = setting->nId;
    record.flag = setting->bFlag;
    // Copies szName up to its first zero, or the whole array when it has none.
    record.name.assign(setting->szName, strnlen(setting->szName, sizeof(setting->szName)));
    return true;
}

bool CDRFileTypeMgr::GetFileClass(tagFileTypeSetting* setting, eFileClass index)
{
    if (!setting || index < 0 || index >= kFileClassCount) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    const tagClassRecord& record = m_classes[index];
    setting->nId = record.id;
    setting->bFlag = record.flag;
    // Leaves room for the terminator: with an N-byte szName, a longer name is cut to N-1
    // characters.
    const size_t length = std::min(record.name.size(), sizeof(setting->szName) - 1);
    std::memcpy(setting->szName, record.name.data(), length);
    setting->szName[length] = '\0';
    return true;
}

bool CDRFileTypeMgr::SetFileFormat(tagFileFormatSetting* setting, unsigned long long fileType)
{
    if (!setting) return false;
    const tagFormatKey key = KeyOf(fileType);
    std::lock_guard<std::mutex> lock(m_lock);
    // A second call for the same key replaces the first; the built-in class is not consulted.
    if (key.bySlot) {
        m_slotSettings[static_cast<uint32_t>(key.key)] = *setting;
    } else {
        m_formatMap[key.key] = *setting;
    }
    return true;
}

bool CDRFileTypeMgr::GetFileFormat(tagFileFormatSetting* setting, unsigned long long fileType)
{
    if (!setting) return false;
    const tagFormatKey key = KeyOf(fileType);
    std::lock_guard<std::mutex> lock(m_lock);
    const tagFileFormatSetting builtIn{BuiltInTable().ClassOf(key), -1};
    if (key.bySlot) {
        // A short type read without a user setting is answered from the built-in table and not
        // stored.
        const auto found = m_slotSettings.find(static_cast<uint32_t>(key.key));
        *setting = found == m_slotSettings.end() ? builtIn : found->second;
    } else {
        // A long type the manager was never told about is recorded as it reads.
        *setting = m_formatMap.emplace(key.key, builtIn).first->second;
    }
    return true;
}

bool CDRFileTypeMgr::SetMgrDescribe(const char* text, int)
{
    // The length argument is not used; the text is copied up to its terminator.
    if (!text) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_describe = text;
    return true;
}

bool CDRFileTypeMgr::GetMgrDescribe(char* buffer, int size)
{
    if (!buffer || size < 0) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // Refuses a buffer smaller than the text and copies only the text's bytes, with no terminator;
    // a size of 0 succeeds only for an empty description.
    if (m_describe.size() > static_cast<size_t>(size)) return false;
    std::memcpy(buffer, m_describe.data(), m_describe.size());
    return true;
}

extern "C" IDRFileTypeMgr* CreateFileTypeMgr()
{
    // Wraps the allocation in TarskBased::Guarded with TARSK_HERE and a null manager pointer as
    // the other result.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileTypeMgr*>(nullptr),
                               []() -> IDRFileTypeMgr* { return new CDRFileTypeMgr(); });
}

}  // namespace NORV
