#include "WebPage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string>& Opened()
{
    static std::vector<std::string> opened;
    return opened;
}

void RecordOpened(const char* url)
{
    Opened().push_back(url);
}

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

}  // namespace
