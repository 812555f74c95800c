// The models need a widget application (system icons) and the engine wired
// as the product wires it.
#include <gtest/gtest.h>

#include <QApplication>

#include "OffscreenDefault.h"
#include "productadaptermac/DREngineWiring.h"

// The offscreen platform plugin keeps its screen objects until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:QPlatformScreen\nleak:libqoffscreen.so\n"; }

// A thread's end is ordered before wait() returns by Qt's own locks, which
// the thread sanitizer does not see in an uninstrumented Qt.
extern "C" const char* __tsan_default_suppressions() { return "race:QWaitCondition::wakeAll\n"; }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs no window system.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    UseOffscreenUnlessNamed();
    QApplication application(argc, argv);
    NORV::InstallEngine();
    return RUN_ALL_TESTS();
}
