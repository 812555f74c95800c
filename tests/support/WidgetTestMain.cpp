// The main of the widget tests: one QApplication for every case, with the
// application's style sheet, on the offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include "OffscreenDefault.h"

// Qt's offscreen platform plugin leaks its screens at exit. Full allocation
// stacks let the suppression name that plugin alone; the tests allocate
// little, so the slower unwinding costs seconds.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" TOLVAREC_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0:print_suppressions=0";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs no window system.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    QFile sheet(QCoreApplication::applicationDirPath() + "/Resources/stylesheet.qss");
    if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return RUN_ALL_TESTS();
}
