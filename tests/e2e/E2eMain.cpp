// The test program, or, started as "<program> --walk NAME [DESTINATION]"
// from an install folder, the application's run with a walk through it.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "Core/EndingSignalTaker.h"
#include "WalkPlans.h"

// Leaks of system libraries at exit, nothing of ours (see WidgetTests.supp).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" TOLVAREC_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0:print_suppressions=0";
}

int main(int argc, char** argv)
{
    // As the program's main does, before any thread starts.
    BaseCore::TakeEndingSignals();
    if (argc >= 3 && std::string(argv[1]) == "--walk") return RunWalk(argv[2], argc >= 4 ? argv[3] : "");
    // The tests grab the screen the started programs draw on.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
