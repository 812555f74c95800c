// The facade's plain calls without an adapter behind them, and its text buffers.
#include "ProductAdapter/DRFacadeCalls.h"

#include <gtest/gtest.h>

#include <string>

#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "SlotOverride.h"

using namespace NORV;

namespace {

TEST(FacadeCallsTest, WithoutAnAdapterEveryCallAnswersNone)
{
    // For this test's scope the facade's adapter lookup slot holds null, so every call below runs
    // with no adapter behind it.
    const CSlotOverride<DRFacadeAdapterLookup> none(&GetFacadeAdapterLookup, &SetFacadeAdapterLookup, nullptr);
    tagTreeListInfo views;
    unsigned char* buffer = nullptr;
    int length = 0, kind = 0;
    void* icon = nullptr;
    EXPECT_EQ(FileInfoFdt2Std(nullptr, 1), -1);
    EXPECT_EQ(InitPreView(0, tagCALLFUNCTIONPARA{}, views), -1);
    EXPECT_EQ(PrePareForPreview(0, tagCALLFUNCTIONPARA{}, views, buffer, kind, length, nullptr, nullptr), -1);
    EXPECT_EQ(GetIconFromIndex(kIconCodeFolder, icon, nullptr), nullptr);
    // The device queries answer 0 here rather than -1.
    EXPECT_EQ(GetDeviceMediaType(nullptr, 0), 0);
    EXPECT_EQ(IsDeviceRemovable(nullptr, 0), 0);
    EXPECT_EQ(GetCurrentDeviceReadInfo(nullptr), -1);
    // Setting the offline retry answers 0, not -1, even with no adapter.
    EXPECT_EQ(SetDeviceOfflineRetry(3, 100), 0);
    EXPECT_EQ(GetFileInfo(0ull), nullptr);
    unsigned long long id = 0;
    void* item = nullptr;
    EXPECT_EQ(GetFileInfoPara(nullptr, &id, &item, tagCALLFUNCTIONPARA{}, views), -1);
}

TEST(FacadeCallsTest, TextBuffersAreNewAndFreedByOneCall)
{
    // Every text buffer these conversions return is freed through FreeMemoryForExternal, which
    // also takes null.
    char* utf8 = MBToUTF8("plain text");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(std::string(utf8), "plain text");
    char* local = UTF8ToMB(utf8);
    ASSERT_TRUE(local);
    EXPECT_EQ(std::string(local), "plain text");
    FreeMemoryForExternal(utf8);
    FreeMemoryForExternal(local);
    FreeMemoryForExternal(nullptr);
    // An empty input yields a null pointer rather than an empty buffer.
    EXPECT_EQ(MBToUTF8(""), nullptr) << "an empty result gives no buffer";
    EXPECT_EQ(UTF8ToMB(nullptr), nullptr);

    char size[32] = {};
    // Only checks that some text lands in the 32-byte buffer; the exact format is left open.
    FileSize2String(1536, size);
    EXPECT_NE(std::string(size), "");
}

}  // namespace
