/*
 * Checks the icon cache through callbacks that only record what they are asked to do: MakeImage
 * counts images per extension, ReleaseImage lists released images and FreeIcon lists freed icons.
 * Before each test, SetUp clears the shared log and image counter and resets the fixture's cache.
 * Tests look icons up with GetIconFromIndex, store them with SetQIconFromIndex and register a free
 * function with SetClearQtIconFunc. The log then shows what each step made, kept, released or
 * freed. The last test checks ImageIndexOf on records built with CreateFileInfo.
 */
#include "ProductAdapter/CDRIconCaches.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ProductAdapter/ITreeCtrl.h"

using namespace NORV;

namespace {

// Platform images and user-interface icons are integers the test owns; the
// cache's calls to make and free them are recorded.
struct tagIconLog {
    // Keyed by the extension the cache passes; the first test reads "jpg" after looking up
    // "photo.jpg", so the key carries no dot.
    std::map<std::string, int> imagesMade;
    std::vector<void*> imagesReleased;
    std::vector<void*> iconsFreed;
    // False makes MakeImage answer nullptr, as a platform that cannot make an image would.
    bool giveImages = true;
};
// Kept at namespace scope because the callbacks are plain function pointers with no context
// argument; SetUp and the per-case loops reset it.
tagIconLog g_log;
int g_images[16];
int g_next = 0;

void* MakeImage(const char* extension)
{
    ++g_log.imagesMade[extension];
    // The conditional evaluates only one branch, so g_next advances only when an image is given;
    // after 16 images the addresses repeat.
    return g_log.giveImages ? &g_images[g_next++ % 16] : nullptr;
}
void ReleaseImage(void* image) { g_log.imagesReleased.push_back(image); }
bool FreeIcon(void* icon)
{
    g_log.iconsFreed.push_back(icon);
    return true;
}
// A second function with its own address, so registering a different free function can be told
// from registering the same one again.
bool OtherFreeIcon(void* icon) { return FreeIcon(icon); }

class IconCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = tagIconLog();
        g_next = 0;
        // Each test starts from empty slots and an empty extension map.
        m_caches.Reset();
    }
    // The wrapper takes the name before qtIcon, while the cache takes qtIcon before the name; the
    // return is the platform image and qtIcon receives a cached user-interface icon.
    void* Get(int code, const char* name, void*& qtIcon) { return m_caches.GetIconFromIndex(code, qtIcon, name); }
    bool Set(int code, void* icon, const char* name, bool replace)
    {
        return m_caches.SetQIconFromIndex(code, icon, name, replace);
    }

    CDRIconCaches m_caches{tagPlatformImageSource{&MakeImage, &ReleaseImage}};
    // Only the addresses are used, as two distinct icon handles; the values are never read.
    int m_icon1 = 0, m_icon2 = 0;
};

CDRRefPtr<IDRFileInfo> Record(int type, const char* name)
{
    // Adopt takes over the reference CreateFileInfo returns, so the record is released when the
    // pointer goes out of scope.
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type));
    record->SetFileName(name, 0);
    return record;
}

}  // namespace

TEST_F(IconCacheTest, PlatformImageIsMadeOncePerExtensionAndKept)
{
    void* qtIcon = nullptr;
    void* first = Get(kIconCodePlainFile, "photo.jpg", qtIcon);
    ASSERT_NE(first, nullptr);
    // Code 0 and another file name of the same extension return the image made for the first
    // lookup, so images are shared by extension, not by name.
    EXPECT_EQ(Get(0, "other.jpg", qtIcon), first);
    EXPECT_EQ(g_log.imagesMade["jpg"], 1);
    // No icon was stored, so qtIcon is still null.
    EXPECT_EQ(qtIcon, nullptr);
}

TEST_F(IconCacheTest, LookupsThatAnswerNothing)
{
    int callerIcon = 0;
    struct Case {
        const char* why;
        int code;
        const char* name;
        void* qtIconBefore;
    };
    const Case kCases[] = {
        {"no name", 0, nullptr, nullptr},
        {"drive code", kIconCodeDrive, "a.jpg", nullptr},
        {"folder code", kIconCodeFolder, "a.jpg", nullptr},
        {"name without a dot", 0, "README", nullptr},
        {"name ending in a dot", 0, "file.", nullptr},
        {"caller's icon already set", 0, "a.png", &callerIcon},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        void* qtIcon = c.qtIconBefore;
        EXPECT_EQ(Get(c.code, c.name, qtIcon), nullptr);
        EXPECT_EQ(qtIcon, c.qtIconBefore) << "left as it was";
    }
    // None of these cases reaches MakeImage.
    EXPECT_TRUE(g_log.imagesMade.empty());
}

TEST_F(IconCacheTest, MissingPlatformImageIsAskedForAgain)
{
    g_log.giveImages = false;
    void* qtIcon = nullptr;
    EXPECT_EQ(Get(0, "a.xyz", qtIcon), nullptr);
    g_log.giveImages = true;
    // A null answer from MakeImage was not cached, so this second lookup asks again and the count
    // reaches 2.
    EXPECT_NE(Get(0, "a.xyz", qtIcon), nullptr);
    EXPECT_EQ(g_log.imagesMade["xyz"], 2);
}

TEST_F(IconCacheTest, StoredIconReplacesTheCachedPlatformImage)
{
    void* qtIcon = nullptr;
    void* image = Get(0, "a.png", qtIcon);
    ASSERT_NE(image, nullptr);
    // Storing an icon for another .png name releases the image cached for a.png, because both
    // share the extension's entry.
    EXPECT_TRUE(Set(0, &m_icon1, "b.png", false));
    EXPECT_EQ(g_log.imagesReleased, std::vector<void*>{image});
    // Once an icon is cached for the extension, the lookup returns no image and hands the icon
    // back through qtIcon.
    EXPECT_EQ(Get(0, "c.png", qtIcon), nullptr);
    EXPECT_EQ(qtIcon, &m_icon1);
    EXPECT_EQ(g_log.imagesMade["png"], 1) << "no new image while an icon is cached";
}

TEST_F(IconCacheTest, FilledSlotsChangeOnlyWithReplaceAndAFreeFunction)
{
    struct Case {
        const char* why;
        int code;
        const char* name;
    };
    const Case kCases[] = {
        {"folder icon", kIconCodeFolder, "x"},
        {"drive icon", kIconCodeDrive, "x"},
        {"plain-file icon", kIconCodePlainFile, "x"},
        {"extension icon", 0, "a.doc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        g_log = tagIconLog();
        // Each case gets its own cache, because the fixture's slots would still be filled from the
        // previous case.
        CDRIconCaches caches{tagPlatformImageSource{&MakeImage, &ReleaseImage}};
        caches.Reset();
        EXPECT_FALSE(caches.SetQIconFromIndex(c.code, nullptr, c.name, false)) << "no icon";
        EXPECT_FALSE(caches.SetQIconFromIndex(c.code, &m_icon1, nullptr, false)) << "no name";
        EXPECT_TRUE(caches.SetQIconFromIndex(c.code, &m_icon1, c.name, false)) << "empty slot";
        EXPECT_FALSE(caches.SetQIconFromIndex(c.code, &m_icon2, c.name, false)) << "filled, no replace";
        // Replacing is refused while no free function is registered, since the held icon could not
        // be given back.
        EXPECT_FALSE(caches.SetQIconFromIndex(c.code, &m_icon2, c.name, true)) << "no free function";
        ASSERT_TRUE(caches.SetClearQtIconFunc(&FreeIcon, false));
        // Storing the pointer already held succeeds and frees nothing.
        EXPECT_TRUE(caches.SetQIconFromIndex(c.code, &m_icon1, c.name, true)) << "the same icon again";
        EXPECT_TRUE(g_log.iconsFreed.empty()) << "the held icon is not freed when stored again";
        EXPECT_TRUE(caches.SetQIconFromIndex(c.code, &m_icon2, c.name, true));
        // A real replacement frees the old icon through the registered function, exactly once.
        EXPECT_EQ(g_log.iconsFreed, std::vector<void*>{&m_icon1});
    }
}

TEST_F(IconCacheTest, FreeFunctionIsRegisteredOnceUnlessForced)
{
    // A null function is refused even when forced; after that, a second registration succeeds only
    // with force set.
    EXPECT_FALSE(m_caches.SetClearQtIconFunc(nullptr, true));
    EXPECT_TRUE(m_caches.SetClearQtIconFunc(&FreeIcon, false));
    EXPECT_FALSE(m_caches.SetClearQtIconFunc(&OtherFreeIcon, false));
    EXPECT_TRUE(m_caches.SetClearQtIconFunc(&OtherFreeIcon, true));
}

TEST_F(IconCacheTest, ResetGivesBackEveryIconAndImage)
{
    int folder = 0, plain = 0, drive = 0;
    void* qtIcon = nullptr;
    // One platform image (gif), one extension icon (bmp) and the three fixed slots are filled
    // while no free function exists.
    void* image = Get(0, "a.gif", qtIcon);
    Set(0, &m_icon1, "a.bmp", false);
    Set(kIconCodeFolder, &folder, "x", false);
    Set(kIconCodePlainFile, &plain, "x", false);
    Set(kIconCodeDrive, &drive, "x", false);

    m_caches.Reset();
    // Reset releases the platform image even without a free function.
    EXPECT_EQ(g_log.imagesReleased, std::vector<void*>{image});
    EXPECT_TRUE(g_log.iconsFreed.empty()) << "without a free function the icons stay the user interface's";

    m_caches.SetClearQtIconFunc(&FreeIcon, false);
    Set(0, &m_icon1, "a.bmp", false);
    Set(kIconCodeFolder, &folder, "x", false);
    m_caches.Reset();
    // plain and drive were stored only before the first Reset, yet they are freed here, so that
    // Reset kept them in their slots.
    EXPECT_EQ(g_log.iconsFreed, (std::vector<void*>{&m_icon1, &folder, &plain, &drive}))
        << "map icons, then folder, plain-file and drive icons";
    // After a Reset that had a free function, a slot accepts an icon without replace.
    EXPECT_TRUE(m_caches.SetQIconFromIndex(kIconCodeFolder, &folder, "x", false)) << "slots are empty again";
}

TEST_F(IconCacheTest, ImageIndexOfRecords)
{
    struct Case {
        const char* why;
        int type;
        const char* name;
        long long index;
    };
    const Case kCases[] = {
        {"known file type", kDRFileTypeFile, "a.jpg", 0},
        {"type never seen", kDRFileTypeFile, "a.qqq", 0},
        {"no extension", kDRFileTypeFile, "README", -1},
        {"extension over 8 characters", kDRFileTypeFile, "a.abcdefghi", -1},
        {"folder", kDRFileTypeFolder, "DCIM", -1},
        {"volume root", kDRFileTypeFileSystemRoot, "VOL", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileInfo> record = Record(c.type, c.name);
        EXPECT_EQ(m_caches.ImageIndexOf(record.Get()), c.index);
    }
    EXPECT_EQ(m_caches.ImageIndexOf(nullptr), -1);
}
