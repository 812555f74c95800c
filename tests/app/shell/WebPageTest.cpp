#include "WebPage.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecordingOpener.h"
#include "ScopedEnv.h"

namespace {

std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

void RecordOpened(const char* url) { Opened().push_back(url); }

class WebPageTest : public ::testing::Test {
protected:
    WebPageTest()
    {
        Opened().clear();
        SetWebPageOpener(RecordOpened);
    }
    ~WebPageTest() override { SetWebPageOpener(nullptr); }
};

TEST_F(WebPageTest, AddressGoesToTheOpenerAsUtf8WithoutAnIdentifier)
{
    MacTmpServerOpenUrl(L"https://h.test/页?a=1");
    // The opener adds "_mid=" itself: adding it here too would send it twice.
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://h.test/\xE9\xA1\xB5?a=1"});
}

TEST_F(WebPageTest, NothingToOpenIsNotOpened)
{
    MacTmpServerOpenUrl(nullptr);
    MacTmpServerOpenUrl(L"");
    EXPECT_TRUE(Opened().empty());
}

TEST(WebPageDefaultOpener, WithoutTheTelemetryLibraryThePageOpensWithoutAnIdentifier)
{
    // Nothing loaded the telemetry library through its trust check here, so
    // the page opens all the same, without "_mid=".
    CRecordingOpener opener;
    CScopedEnv env;
    env.Set("TOLVAREC_URL_OPENER", opener.Script().c_str());
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_UID", nullptr);
    opener.SetInvokingUser();
    MacTmpServerOpenUrl(L"https://h.test/page?a=1");
    EXPECT_EQ(opener.Lines(),
              (std::vector<std::string>{std::to_string(opener.ExpectedUid()), "1", "https://h.test/page?a=1"}));
}

}  // namespace
