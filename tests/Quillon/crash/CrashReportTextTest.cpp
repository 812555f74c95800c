// The archive path and console address of a crash report.
#include "CrashReportText.h"

#include <gtest/gtest.h>

namespace {

using quillon::CrashArchivePath;
using quillon::CrashConsoleAddress;

// Year, month and day are joined without padding: {2026, 3, 5} gives 202635 and {2026, 12, 31}
// gives 20261231. The path is the fixed prefix, the app id, the date, the machine id and the stamp
// with ".zip".
TEST(CrashReportTextTest, ArchivePathRunsTheDateTogether)
{
    struct Case {
        const char* why;
        quillon::tagLocalDate date;
        const char* expected;
    };
    const Case cases[] = {
        {"no leading zeros", {2026, 3, 5}, "/local/mntdir/sdk/app-id/202635/mid-1/1772668800000.zip"},
        {"two-digit month and day", {2026, 12, 31}, "/local/mntdir/sdk/app-id/20261231/mid-1/1772668800000.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CrashArchivePath("app-id", c.date, "mid-1", "1772668800000"), c.expected);
    }
    EXPECT_EQ(CrashArchivePath("app-id", {2026, 3, 5}, "", "1"), "/local/mntdir/sdk/app-id/202635//1.zip")
        << "no machine identifier leaves its place empty";
}

// The app id goes into the query unchanged, but the path is form-encoded: each slash becomes %2F
// and the space in "app id" becomes "+"; with no console host the address is empty.
TEST(CrashReportTextTest, ConsoleAddressEncodesThePath)
{
    const std::string path = CrashArchivePath("app id", {2026, 3, 5}, "mid", "7000");
    EXPECT_EQ(CrashConsoleAddress("console.test", "app id", path),
              "http://console.test/utils/sdk-log/download?app_id=app id"
              "&path=%2Flocal%2Fmntdir%2Fsdk%2Fapp+id%2F202635%2Fmid%2F7000.zip");
    EXPECT_EQ(CrashConsoleAddress("", "app-id", path), "") << "no console configured";
}

}  // namespace
