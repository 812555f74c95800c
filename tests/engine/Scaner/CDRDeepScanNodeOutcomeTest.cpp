/*
 * Checks what CDRDeepScan::ParserStatCheck does to one node of a two-node group, for each parser
 * status. In every case the first node gets the status, the check must return 0, and the group's
 * unready count and size show whether the node turned ready, stayed, or left the group.
 */
#include <gtest/gtest.h>

#include "CParserScanDriver.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FakeCarvedNode.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/IDRScanner.h"

using namespace NORV;

namespace {

TEST(CDRDeepScanNodeOutcomeTest, AnEndedNodeIsReadyAndAnUnconfirmedOneLeavesItsGroup)
{
    struct tagCase {
        const char* why;
        int status;
        int unready;
        int left;
    };
    // The group starts with 2 nodes, both unready. A complete node stops counting as unready and
    // stays, giving 1 and 2. An ended but unconfirmed one is also no longer unready, and it is
    // taken out, giving 1 and 1. A running one changes neither count, giving 2 and 2.
    const tagCase cases[] = {
        {"complete", PARSER_STAT_COMPLETE, 1, 2},
        {"ended unconfirmed", PARSER_STAT_END, 1, 1},
        {"still running", PARSER_STAT_RUNNING, 2, 2},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(64 * 1024));
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(disk->GetDevice());
        CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
        CDRRefPtr<CDRDeepScan> scan =
            CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(disk.Get(), data.Get(), nullptr, kScanTypeFull));
        CDRRefPtr<IDRFileNodeList> group = CDRRefPtr<IDRFileNodeList>::Adopt(CreateFileNodeList(~0ull, ~0ull));
        tagFakeNodeShape shape;
        CDRRefPtr<CFakeCarvedNode> ended = MakeFakeNode(shape);
        // The second node differs from the first only in its position, 4096 instead of the default
        // shape's.
        shape.position = 4096;
        CDRRefPtr<CFakeCarvedNode> other = MakeFakeNode(shape);
        group->InsertNode(nullptr, ended.Get(), false);
        group->InsertNode(nullptr, other.Get(), false);
        ended->SetParserStat(c.status);
        EXPECT_EQ(scan->ParserStatCheck(ended.Get()), 0);
        EXPECT_EQ(group->GetUnReadyNodeNum(), c.unready);
        EXPECT_EQ(group->ListSize(), c.left);
        // The group is emptied at the end of each pass, so every case starts from a fresh list of
        // two nodes.
        group->Clear();
    }
}

}  // namespace
