// The drive-list thread over the process's engine: whatever the listing
// throws ends the thread, never the program.
#include "CRefershDriveThread.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ModePageDisks.h"
#include "QListModelCommon.h"

namespace {

// A list whose row count throws a value of no standard exception type while armed.
class CThrowingList : public QListModelCommon {
public:
    int GetItemCount() override
    {
        if (m_armed) throw 7;
        return QListModelCommon::GetItemCount();
    }
    bool m_armed = true;
};

using CRefershDriveThreadTest = CModePageDisksTest;

TEST_F(CRefershDriveThreadTest, AThrowOfAnyTypeEndsTheListingUnfinished)
{
    Offer({s_disks.bareVolume}, false);
    CThrowingList list;
    CRefershDriveThread thread(nullptr, 0, &list);
    thread.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isFinished(); }, 20000));
    EXPECT_FALSE(thread.IsDone()) << "a listing that threw did not finish";
    list.m_armed = false;
}

}  // namespace
