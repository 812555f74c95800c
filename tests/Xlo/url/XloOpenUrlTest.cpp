// xloOpenUrl through the shared library: the address a recording opener
// receives for each row of the query-joining table.
#include <gtest/gtest.h>

#include <string>

#include "JoinCases.h"
#include "RecordingOpener.h"
#include "xlo.h"

namespace {

// The library runs whatever TOLVAREC_URL_OPENER names, here the recording script, whose lines are
// compared with the expected user id, "1" and the joined address.
TEST(XloOpenUrlTest, OpenerReceivesTheJoinedAddress)
{
    CRecordingOpener opener;
    opener.SetInvokingUser();
    setenv("TOLVAREC_URL_OPENER", opener.Script().c_str(), 1);
    const std::string mid = xloMid();
    ASSERT_FALSE(mid.empty());
    for (const JoinCase& c : kJoinCases) {
        // Rows with an empty identifier are skipped, since xloMid is non-empty here and the
        // library would join it anyway.
        if (std::string(c.mid).empty()) continue;  // this machine has an identifier
        SCOPED_TRACE(c.why);
        opener.Clear();
        std::string expected = c.expected;
        const size_t at = expected.find("_mid=X");
        // "_mid=X" is six characters and is replaced by the real identifier; rows that keep an
        // existing _mid=Y have no such text and stay as written.
        if (at != std::string::npos) expected.replace(at, 6, "_mid=" + mid);
        xloOpenUrl(c.url);
        EXPECT_EQ(opener.Lines(), (std::vector<std::string>{std::to_string(opener.ExpectedUid()), "1", expected}));
    }
    unsetenv("TOLVAREC_URL_OPENER");
}

TEST(XloOpenUrlTest, NothingRunsForMissingOrForeignAddresses)
{
    CRecordingOpener opener;
    opener.SetInvokingUser();
    setenv("TOLVAREC_URL_OPENER", opener.Script().c_str(), 1);
    // A null address, an empty one, a file: address and one that looks like an option all return
    // without running the opener, so it records nothing.
    xloOpenUrl(nullptr);
    xloOpenUrl("");
    xloOpenUrl("file:///etc/passwd");
    xloOpenUrl("--version");
    unsetenv("TOLVAREC_URL_OPENER");
    EXPECT_TRUE(opener.Lines(0).empty());
}

}  // namespace
