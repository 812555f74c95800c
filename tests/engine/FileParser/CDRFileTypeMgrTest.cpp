/*
 * Tests the file type manager in six areas: the built-in class each type id maps to, format
 * settings kept per manager and keyed by type id, the table of per-class settings, the description
 * buffer, use from several threads, and GetInterface. Type ids are built here by TypeId. Each test
 * makes its own manager by adopting the pointer that CreateFileTypeMgr returns.
 */
#include "FileParser/CDRFileTypeMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using Manager = CDRRefPtr<IDRFileTypeMgr>;

// Packs up to eight characters of the name little-endian into the id and ORs the variant into the
// top byte: "jpg" gives 0x67706A, and variant 1 adds 1 << 56. For an eight-character name the
// variant shares the top byte with the last character.
unsigned long long TypeId(const char* name, unsigned variant = 0)
{
    unsigned long long id = 0;
    for (size_t i = 0; i < std::strlen(name) && i < 8; ++i)
        id |= static_cast<unsigned long long>(uint8_t(name[i])) << (8 * i);
    return id | (static_cast<unsigned long long>(variant) << 56);
}

tagFileFormatSetting FormatOf(IDRFileTypeMgr& manager, unsigned long long type)
{
    // Prefilled with 99, so a field the manager fails to write shows up in the expectations.
    tagFileFormatSetting setting{99, 99};
    EXPECT_TRUE(manager.GetFileFormat(&setting, type));
    return setting;
}

TEST(CDRFileTypeMgrTest, BuiltInClassesOfTypes)
{
    struct Case {
        const char* name;
        unsigned variant;
        unsigned long long fileClass;
    };
    const Case kCases[] = {
        {"jpg", 0, kFileClassPictures},
        {"JPG", 0, kFileClassPictures},  // one slot for both cases
        {"jpeg", 0, kFileClassPictures},
        {"movie", 0, kFileClassVideos},  // five letters: found by its full id
        {"class", 0, kFileClassTextFile},
        {"reg", 1, kFileClassTextFile},
        {"reg", 0, kFileClassTextFile},  // a variant shares the slot of its name
        {"7z", 0, kFileClassCompressFiles},
        {"386", 0, kFileClassExe},
        {"pdf", 0, kFileClassPdf},
        {"pst", 0, kFileClassMails},
        {"mp3", 0, kFileClassAudios},
        {"doc", 0, kFileClassOffice2003Documents},
        {"docx", 0, kFileClassOffice2007Documents},
        {"c", 0, kFileClassTextFile},
        {"dat", 0, kFileClassVideos},
        {"qqz", 0, kFileClassOther},
        {"qqqqq", 0, kFileClassOther},
        {"ExFDT", 1, kFileClassOther},
        {"a.b", 0, kFileClassOther},  // not letters or digits: by full id
    };
    Manager manager = Manager::Adopt(CreateFileTypeMgr());
    ASSERT_TRUE(manager);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tagFileFormatSetting setting = FormatOf(*manager, TypeId(c.name, c.variant));
        EXPECT_EQ(setting.nClass, c.fileClass);
        // Each built-in type reports nValue -1 until SetFileFormat changes it.
        EXPECT_EQ(setting.nValue, -1);
    }
}

TEST(CDRFileTypeMgrTest, FormatSettingsAreKeptPerType)
{
    Manager manager = Manager::Adopt(CreateFileTypeMgr());
    tagFileFormatSetting log{9, 5};
    // nClass 9 and nValue 5 for "log".
    ASSERT_TRUE(manager->SetFileFormat(&log, TypeId("log")));
    EXPECT_EQ(FormatOf(*manager, TypeId("log")).nValue, 5);
    EXPECT_EQ(FormatOf(*manager, TypeId("LOG")).nValue, 5) << "same slot";
    // Types that were never set keep -1.
    EXPECT_EQ(FormatOf(*manager, TypeId("txt")).nValue, -1);

    tagFileFormatSetting movie{3, 42};
    ASSERT_TRUE(manager->SetFileFormat(&movie, TypeId("movie")));
    EXPECT_EQ(FormatOf(*manager, TypeId("movie")).nClass, 3u);
    EXPECT_EQ(FormatOf(*manager, TypeId("movie")).nValue, 42);
    // An unset long name reads nClass 0, which is Other in the class order of kNames below.
    EXPECT_EQ(FormatOf(*manager, TypeId("MOVIE")).nClass, 0u) << "long names are told apart by case";

    // Null setting pointers fail in both directions.
    EXPECT_FALSE(manager->SetFileFormat(nullptr, TypeId("log")));
    EXPECT_FALSE(manager->GetFileFormat(nullptr, TypeId("log")));

    // Nothing is shared between managers.
    Manager other = Manager::Adopt(CreateFileTypeMgr());
    EXPECT_EQ(FormatOf(*other, TypeId("log")).nValue, -1);
    // The second manager still has movie in class 1, Videos, even though the first manager set it
    // to 3.
    EXPECT_EQ(FormatOf(*other, TypeId("movie")).nClass, 1u);
}

TEST(CDRFileTypeMgrTest, ClassSettings)
{
    // Default class names in index order: kNames[i] belongs to eFileClass i.
    const char* const kNames[] = {"Other",
                                  "Videos",
                                  "Audios",
                                  "Compress Files",
                                  "Mails",
                                  "Office2003 Documents",
                                  "Office2007 Documents",
                                  "Pictures",
                                  "PDF",
                                  "Text File",
                                  "XML",
                                  "Source Code",
                                  "Exe"};
    Manager manager = Manager::Adopt(CreateFileTypeMgr());
    for (int i = 0; i < kFileClassCount; ++i) {
        SCOPED_TRACE(i);
        tagFileTypeSetting setting;
        // Filled with 0x55 so that any field GetFileClass leaves alone fails its check.
        std::memset(&setting, 0x55, sizeof(setting));
        ASSERT_TRUE(manager->GetFileClass(&setting, static_cast<eFileClass>(i)));
        // Each class defaults to nId -1 and bFlag 0.
        EXPECT_EQ(setting.nId, -1);
        EXPECT_EQ(setting.bFlag, 0);
        EXPECT_STREQ(setting.szName, kNames[i]);
    }

    tagFileTypeSetting changed{};
    changed.nId = 77;
    changed.bFlag = 2;
    std::strcpy(changed.szName, "My Pictures");
    ASSERT_TRUE(manager->SetFileClass(&changed, kFileClassPictures));
    tagFileTypeSetting back{};
    ASSERT_TRUE(manager->GetFileClass(&back, kFileClassPictures));
    EXPECT_EQ(back.nId, 77);
    EXPECT_EQ(back.bFlag, 2);
    EXPECT_STREQ(back.szName, "My Pictures");

    // A name that fills the whole field comes back cut to 255 characters.
    std::memset(changed.szName, 'n', sizeof(changed.szName));
    ASSERT_TRUE(manager->SetFileClass(&changed, kFileClassXml));
    ASSERT_TRUE(manager->GetFileClass(&back, kFileClassXml));
    EXPECT_EQ(std::strlen(back.szName), 255u);

    // 13 lies past the last class and -1 before the first; both are refused, as are null settings.
    EXPECT_FALSE(manager->SetFileClass(&changed, static_cast<eFileClass>(13)));
    EXPECT_FALSE(manager->GetFileClass(&back, static_cast<eFileClass>(13)));
    EXPECT_FALSE(manager->GetFileClass(&back, static_cast<eFileClass>(-1)));
    EXPECT_FALSE(manager->SetFileClass(nullptr, kFileClassOther));
    EXPECT_FALSE(manager->GetFileClass(nullptr, kFileClassOther));
}

TEST(CDRFileTypeMgrTest, Description)
{
    Manager manager = Manager::Adopt(CreateFileTypeMgr());
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // No description is set yet, so the call succeeds and leaves the buffer untouched.
    EXPECT_TRUE(manager->GetMgrDescribe(buffer, 8));
    EXPECT_EQ(buffer[0], 'x') << "an empty description copies nothing";
    EXPECT_FALSE(manager->SetMgrDescribe(nullptr, 0));
    // The length 100 exceeds the text; the reads below show that "Raw" is what is kept.
    EXPECT_TRUE(manager->SetMgrDescribe("Raw", 100));
    // Two bytes cannot hold the three characters, so the read fails.
    EXPECT_FALSE(manager->GetMgrDescribe(buffer, 2));
    EXPECT_FALSE(manager->GetMgrDescribe(nullptr, 8));
    // A buffer of exactly the text's length is enough.
    EXPECT_TRUE(manager->GetMgrDescribe(buffer, 3));
    EXPECT_EQ(std::string(buffer, 4), "Rawx") << "no terminator";
}

TEST(CDRFileTypeMgrTest, OneManagerUsedOnSeveralThreads)
{
    // The data manager files carved files with its manager while the
    // interface reads the same manager through GetFileTypeMgr.
    Manager manager = Manager::Adopt(CreateFileTypeMgr());
    // Three threads each handle 2000 names such as "t1x42", which are at most seven characters
    // long, so every id is distinct.
    constexpr int kTypes = 2000;
    std::vector<std::thread> users;
    for (int t = 0; t < 3; ++t) {
        users.emplace_back([&manager, t] {
            for (int i = 0; i < kTypes; ++i) {
                // Long names, each new to the manager, so every look-up records one.
                const std::string name = "t" + std::to_string(t) + "x" + std::to_string(i);
                // nClass carries the thread number and nValue the loop index.
                tagFileFormatSetting setting{static_cast<unsigned long long>(t), i};
                // Only even indexes are set, so odd names read back the default -1.
                if (i % 2 == 0) manager->SetFileFormat(&setting, TypeId(name.c_str()));
                tagFileFormatSetting read{};
                manager->GetFileFormat(&read, TypeId(name.c_str()));
                EXPECT_EQ(read.nValue, i % 2 == 0 ? i : -1);
                // Description writes from all three threads interleave with the format calls.
                manager->SetMgrDescribe(name.c_str(), 0);
            }
        });
    }
    for (std::thread& user : users) user.join();
    char describe[16] = {};
    // After the threads join, the description can still be read.
    EXPECT_TRUE(manager->GetMgrDescribe(describe, sizeof(describe)));
}

TEST(CDRFileTypeMgrTest, GetInterfaceAnswersItsNames)
{
    Manager manager = Manager::Adopt(CreateFileTypeMgr());
    IDRFileTypeMgr* self = manager.Get();
    EXPECT_EQ(self->GetInterface("IDRFileTypeMgrInterface"), static_cast<void*>(self));
    EXPECT_EQ(self->GetInterface("IDRUnknownInterface"), static_cast<void*>(self));
    // An unknown name returns null and leaves kErrGeneral as the exception code; a null name
    // leaves kErrBadPointer.
    EXPECT_EQ(self->GetInterface("IDRFileInfoInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    EXPECT_EQ(self->GetInterface(nullptr), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
}

}  // namespace
}  // namespace NORV
