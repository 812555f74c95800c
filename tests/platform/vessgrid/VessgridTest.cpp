#include "vessgrid/vessgrid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TestFolder.h"

namespace {

TEST(Vessgrid, RecordIsPerThreadAndRenewedAfterRelease)
{
    ITarskException* mine = GetTarskException();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine, GetTarskException());
    mine->SetException(5, "mine", 1, "m.cpp");
    ITarskException* theirs = nullptr;
    int theirCode = -1;
    std::thread([&] {
        theirs = GetTarskException();
        theirCode = theirs->GetExceptionCode();
        ReleaseTarskException();
    }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirCode, 0);
    EXPECT_EQ(mine->GetExceptionCode(), 5);

    ReleaseTarskException();
    ITarskException* fresh = GetTarskException();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetExceptionCode(), 0);
    EXPECT_STREQ(fresh->GetExceptionMsg(), "");
}

TEST(Vessgrid, LoggerWritesToTheFileItIsPointedAt)
{
    CTestFolder folder;
    std::string path = folder.File("recovery.log");
    ITarskLogger* logger = GetTarskLogger();
    ASSERT_TRUE(logger->Open(path.c_str(), 0));
    logger->SetLevel(0, 1);
    logger->Write(1, "scan started");
    logger->SetLevel(0, 0);
    logger->Write(1, "not written");
    logger->SetLevel(0, 1);
    logger->Close();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("scan started"), std::string::npos);
    EXPECT_EQ(text.str().find("not written"), std::string::npos);
    EXPECT_FALSE(logger->Open("", 0));
}

}  // namespace
