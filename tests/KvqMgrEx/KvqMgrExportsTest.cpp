// The entry points of libKvqMgrEx.
#include <gtest/gtest.h>

#include "KvqMgrEx.h"
#include "TestFolder.h"

namespace {

TEST(KvqMgrExportsTest, UninitWithoutInitAndNullArguments)
{
    KVQGlobalUninit();
    KVQGlobalUninit();
    EXPECT_FALSE(KVQGlobalInit("x.ini", "code", "device", nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(KVQGlobalInit(nullptr, "code", "device", "4", nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, DataTrackObject());
    EXPECT_EQ(nullptr, KVQRecordObject());
    EXPECT_EQ(nullptr, KVQObject());
}

TEST(KvqMgrExportsTest, InitAndUninitTwiceInARow)
{
    CTestFolder folder;
    std::string path = folder.Write("kvq.ini", "");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(KVQGlobalInit(path.c_str(), "code", "device", "4", nullptr, nullptr, nullptr));
        IKVQRecord* record = KVQRecordObject();
        ASSERT_NE(nullptr, record);
        ASSERT_NE(nullptr, DataTrackObject());
        ASSERT_NE(nullptr, KVQObject());
        // A second call keeps what exists.
        EXPECT_TRUE(KVQGlobalInit("other.ini", "other", "other", "4", nullptr, nullptr, nullptr));
        EXPECT_EQ(record, KVQRecordObject());
        // No host configured: a task is made and fails without reaching anyone.
        IKVQTask* task = DataTrackObject()->DTLoginReport("a", "b", "c", "d", "e", "f");
        if (task != nullptr) task->Release();
        KVQGlobalUninit();
        EXPECT_EQ(nullptr, DataTrackObject());
        EXPECT_EQ(nullptr, KVQRecordObject());
        EXPECT_EQ(nullptr, KVQObject());
        KVQGlobalUninit();
    }
}

}  // namespace
