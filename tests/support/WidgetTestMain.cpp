// The main of the widget tests: one QApplication for every case, with the
// application's style sheet, on the offscreen platform unless told otherwise;
// a case left in a question nobody answers fails by itself.
// Compiled into a program declared with BESIDE (cmake/WidgetTests.cmake), it
// first runs the program from a trusted copy when the build folder fails the
// walk from "/" (TrustedCopy.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

#include <string>
#include <vector>

#include "Core/EndingSignalTaker.h"
#include "OffscreenDefault.h"
#include "UnansweredQuestionWatch.h"
#ifdef TOLVAREC_BESIDE_FILES
#include <optional>

#include "TrustedCopy.h"
#endif

namespace {

// Longer than any question a case answers takes, well inside CTest's limit of a case.
constexpr int kLongestUnansweredMs = 120000;

}  // namespace

// Qt's offscreen platform plugin leaks its screens at exit. Full allocation
// stacks let the suppression name that plugin alone; the tests allocate
// little, so the slower unwinding costs seconds.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" TOLVAREC_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0:print_suppressions=0";
}

int main(int argc, char** argv)
{
    // As the program's main does, before any thread starts.
    BaseCore::TakeEndingSignals();
    // GoogleTest takes its own flags out; a copy gets them all.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases needs no window system.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
#ifdef TOLVAREC_BESIDE_FILES
    if (const std::optional<int> copy = RunFromTrustedCopy(arguments, TOLVAREC_BESIDE_FILES)) return *copy;
#endif
    UseOffscreenUnlessNamed();
    QApplication app(argc, argv);
    QFile sheet(QCoreApplication::applicationDirPath() + "/Resources/stylesheet.qss");
    if (sheet.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    const CUnansweredQuestionWatch watch(kLongestUnansweredMs);
    return RUN_ALL_TESTS();
}
