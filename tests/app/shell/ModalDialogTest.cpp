// The test support that answers modal dialogs: a dialog that comes after its
// action gave up is closed, so the case goes on instead of waiting in exec()
// for good, and a case that leaves an action waiting hears of it at its end.
#include "ModalDialog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "UnansweredQuestionWatch.h"

namespace {

// Long enough that a dialog left open shows in the time its exec() took.
constexpr int kFallbackCloseMs = 5000;

TEST(ModalDialogSupport, ADialogComingAfterThePatienceIsClosed)
{
    bool acted = false;
    OnModalDialog([&](QDialog*) { acted = true; }, 50);
    EXPECT_NONFATAL_FAILURE(QTest::qWait(200), "no modal dialog appeared within 50 ms");
    QDialog late;
    QTimer::singleShot(kFallbackCloseMs, &late, &QDialog::accept);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(late.exec(), QDialog::Rejected);
    EXPECT_LT(clock.elapsed(), kFallbackCloseMs / 2) << "the late dialog was left open";
    EXPECT_FALSE(acted);
}

TEST(ModalDialogSupport, AnActionLeftWaitingFailsTheCaseThatSetItUp)
{
    OnModalDialog([](QDialog*) {});
    QTest::qWait(30);
    EXPECT_NONFATAL_FAILURE(CModalDialogAction::EndCase(), "the case ended before the modal dialog it waited for");
    QTest::qWait(30);
}

// A case left in a question nobody answers fails by its own bound, naming
// itself, and goes on, rather than hanging until CTest's limit.
TEST(ModalDialogSupport, AQuestionNobodyAnswersFailsTheCaseThatWaitsInIt)
{
    const CUnansweredQuestionWatch watch(200);
    QDialog unanswered;
    QTimer::singleShot(kFallbackCloseMs, &unanswered, &QDialog::accept);
    QElapsedTimer clock;
    clock.start();
    EXPECT_NONFATAL_FAILURE(unanswered.exec(),
                            "AQuestionNobodyAnswersFailsTheCaseThatWaitsInIt: a question stayed unanswered");
    EXPECT_LT(clock.elapsed(), kFallbackCloseMs / 2) << "the question was left open";
}

}  // namespace
