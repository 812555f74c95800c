#include "WebPage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ScopedEnv.h"
#include "TestFolder.h"
#include "WebPageOpener.h"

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

TEST(WebPageAddress, IdentifierIsAddedOnceAsTheLastParameter)
{
    struct Case {
        const char* why;
        const char* url;
        const char* mid;
        const char* expected;
    };
    const Case kCases[] = {
        {"no query", "https://h.test/page", "X", "https://h.test/page?_mid=X"},
        {"empty query", "https://h.test/page?", "X", "https://h.test/page?_mid=X"},
        {"one parameter", "https://h.test/page?a=1", "X", "https://h.test/page?a=1&_mid=X"},
        {"ends in &", "https://h.test/page?a=1&", "X", "https://h.test/page?a=1&_mid=X"},
        {"& in the middle", "https://h.test/page?a=1&b=2", "X", "https://h.test/page?a=1&b=2&_mid=X"},
        {"empty identifier", "https://h.test/page", "", "https://h.test/page"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(AddMidParameter(c.url, c.mid), c.expected);
    }
}

// A stand-in browser that writes its user, its groups and its arguments.
class LaunchTest : public ::testing::Test {
protected:
    LaunchTest()
    {
        chmod(m_folder.Path().c_str(), 0777);  // the stand-in may run as another user
        m_record = m_folder.File("opened.txt");
        m_program = m_folder.Write("browser", "#!/bin/sh\n{ id -u; id -G; for a in \"$@\"; do echo \"$a\"; done; } > " +
                                                  m_record + ".part && mv " + m_record + ".part " + m_record + "\n");
        chmod(m_program.c_str(), 0755);
    }

    // The launcher does not wait for the browser; the record appears whole.
    std::string WaitForRecord()
    {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(m_record);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    CTestFolder m_folder;
    std::string m_record;
    std::string m_program;
};

TEST_F(LaunchTest, OnlyWebAddressesAreHandedOn)
{
    CScopedEnv env;
    env.Set("SUDO_UID", "65534");
    const char* const kRefused[] = {
        "file:///etc/shadow", "javascript:alert(1)", "-https://h.test/", "https://h.test/a b",
        "https://h.test/\nsecond", "https://", "mailto:support@h.test", "",
    };
    for (const char* url : kRefused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(LaunchWebPage(m_program, url));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::ifstream(m_record)) << "the browser never ran";
}

TEST_F(LaunchTest, AddressIsOneArgument)
{
    CScopedEnv env;
    env.Set("SUDO_UID", "65534");
    const std::string url = "HTTPS://h.test/p?a=1&b=$(id)&c=`x`;d='q'";
    ASSERT_TRUE(LaunchWebPage(m_program, url));
    std::string record = WaitForRecord();
    EXPECT_EQ(record.substr(record.find('\n', record.find('\n') + 1) + 1), url + "\n");
}

TEST_F(LaunchTest, RootOpensPagesAsTheInvokingUserOnly)
{
    if (geteuid() != 0) GTEST_SKIP() << "only a process run as root changes user";
    CScopedEnv env;
    env.Set("PKEXEC_UID", nullptr);
    env.Set("SUDO_UID", nullptr);
    EXPECT_FALSE(LaunchWebPage(m_program, "https://h.test/")) << "never as root";

    env.Set("SUDO_UID", "65534");
    ASSERT_TRUE(LaunchWebPage(m_program, "https://h.test/"));
    // Root's own group and groups are gone; nobody's group is nogroup (65534).
    EXPECT_EQ(WaitForRecord(), "65534\n65534\nhttps://h.test/\n");
}

}  // namespace
