// The exported set-up functions, through the shared library: what each
// answers for missing, short or refused arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xlo.h"

namespace {

// Does nothing; only its non-null address matters, as a crash callback.
void RecordCrash(void*, const char*) {}

// Calls each exported set-up function and compares its int result: 0 means accepted or quietly
// ignored, and -1 means refused. The rows run once each, in table order.
TEST(XloSetupExportsTest, ResultsTable)
{
    // 63 and 64 characters sit on either side of the shortest key accepted. 63 gives -1 and 64
    // gives 0, for the public key and the private key alike.
    const std::string key63(63, 'A');
    const std::string key64(64, 'A');
    struct Row {
        const char* why;
        // std::function holds both the captureless rows and the ones that capture key63 and key64
        // by reference.
        std::function<int()> call;
        int expected;
    };
    // Not every null is refused. A null key in the apply-key call, null names in the app-info call
    // and a null original id when binding each give 0. A null in the other required arguments
    // gives -1, and so does plain "HTTP".
    const Row rows[] = {
        {"random seeding", [] { return xloInitSSLRand(); }, 0},
        {"apply key", [] { return xloSetApplyKey("id", "key"); }, 0},
        {"apply key without id changes nothing, quietly", [] { return xloSetApplyKey("", "key"); }, 0},
        {"apply key with null key", [] { return xloSetApplyKey("id", nullptr); }, 0},
        {"app info with nulls", [] { return xloSetAppInfo(nullptr, nullptr, "2,1 .0"); }, 0},
        {"public key of 63 characters", [&] { return xloSetPubCertificate(key63.c_str()); }, -1},
        {"public key of 64 characters", [&] { return xloSetPubCertificate(key64.c_str()); }, 0},
        {"null public key", [] { return xloSetPubCertificate(nullptr); }, -1},
        {"private key of 63 characters", [&] { return xloSetPriCcertificate(key63.c_str()); }, -1},
        {"private key of 64 characters", [&] { return xloSetPriCcertificate(key64.c_str()); }, 0},
        {"request host", [] { return xloSetHostInfo("reports.example", 443); }, 0},
        {"null request host", [] { return xloSetHostInfo(nullptr, 443); }, -1},
        {"analytics host", [] { return xloSetSensorHostInfo("events.example", 8106); }, 0},
        {"null analytics host", [] { return xloSetSensorHostInfo(nullptr, 1); }, -1},
        {"analytics path", [] { return xloSetSensorUrl("/sa?project=tolvarec"); }, 0},
        {"null analytics path", [] { return xloSetSensorUrl(nullptr); }, -1},
        {"distinct id", [] { return xloSetSensorDistinctID("u1"); }, 0},
        {"null distinct id", [] { return xloSetSensorDistinctID(nullptr); }, -1},
        {"bind without original", [] { return xloBindDistinctID(nullptr, "u2"); }, 0},
        {"bind without new id", [] { return xloBindDistinctID("u1", nullptr); }, -1},
        {"super property", [] { return xloSetSensorProperty("channel", "web"); }, 0},
        {"super property without value", [] { return xloSetSensorProperty("channel", nullptr); }, -1},
        {"super property without name", [] { return xloSetSensorProperty(nullptr, "web"); }, -1},
        {"archive stamp", [] { return xloSetDumpTimeStmp("1700000000000"); }, 0},
        {"null archive stamp", [] { return xloSetDumpTimeStmp(nullptr); }, -1},
        {"https", [] { return xloSetNetProtocol("HTTPS"); }, 0},
        {"plain http is refused", [] { return xloSetNetProtocol("HTTP"); }, -1},
        {"null protocol", [] { return xloSetNetProtocol(nullptr); }, -1},
        {"URL version", [] { return xloSetURLVersion("/v2"); }, 0},
        {"null URL version", [] { return xloSetURLVersion(nullptr); }, -1},
        {"sandbox", [] { return xloEnableSandbox(); }, 0},
        {"crash report", [] { return xloEnableCrashReport(&RecordCrash, nullptr); }, 0},
        {"crash report cleared", [] { return xloEnableCrashReport(nullptr, nullptr); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A failure shows the row's reason, the value returned and the value expected.
        EXPECT_EQ(row.call(), row.expected);
    }
}

}  // namespace
