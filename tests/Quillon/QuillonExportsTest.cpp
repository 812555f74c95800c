// The three entry points of libQuillon when the telemetry library is not
// installed beside the program: everything answers "no telemetry".
#include <gtest/gtest.h>

#include "IQuillon.h"
#include "TestFolder.h"

namespace {

// Any earlier object is released first. GetQuillon returns the same object on every call, and
// after InitQuillon with a library name that is not present, every query answers null or false
// while the void calls do nothing visible.
TEST(QuillonExportsTest, WithoutTheTelemetryLibraryEveryCallAnswersNoTelemetry)
{
    ReleaseQuillon();
    IQuillon* quillon = GetQuillon();
    ASSERT_NE(quillon, nullptr);
    EXPECT_EQ(GetQuillon(), quillon) << "one object per process";
    int length = 0;
    EXPECT_EQ(quillon->BuildHttpData("/report", "{}", 2, length, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(quillon->GetMid(), nullptr);

    CTestFolder folder;
    // The named library is not in the folder, so nothing is bound.
    InitQuillon(folder.Path().c_str(), "app-id", "app-key", "127.0.0.1", 443, true, "/v1.1", 1, false,
                "absent-library.so", "127.0.0.1", 8106, "/sa?project=production", true);
    EXPECT_EQ(quillon->GetMid(), nullptr);
    EXPECT_EQ(quillon->DecryptData("data", 4, length), nullptr);
    EXPECT_FALSE(quillon->IsFirstStart());
    quillon->ClearProperty();
    quillon->insertStr("scene", "deleted files");
    quillon->SensorAddEvent("pScanDone");
    quillon->LogError(1, "0001", "0001", "data", nullptr);
    quillon->SendCrashStackFile("/tmp/crash.dmp");
    quillon->FreeData(nullptr);
    // Releases the process object so later tests do not inherit it.
    ReleaseQuillon();
}

}  // namespace
