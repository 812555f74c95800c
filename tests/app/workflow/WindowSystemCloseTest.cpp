// The window system's close (a title bar's ×, Alt+F4) of each question and
// dialog of the workflow: it answers as the drawn × does, and a dialog the
// user cannot end stays.
#include <gtest/gtest.h>

#include <QDialog>

#include <functional>

#include "CBuildDataTreeDialog.h"
#include "CFileSystemDialog.h"
#include "CMessageDialog.h"
#include "CRecycleDriveSelectDialog.h"
#include "ModalDialog.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"
#include "ReuseQuestion.h"
#include "WorkflowVocabulary.h"

namespace {

// What a dialog that ignored the close reads as.
constexpr int kStayedOpen = -100;

// Runs a question whose window the window system closes once it shows.
int AskAndCloseFromWindowSystem(const std::function<int()>& ask)
{
    OnModalDialog([](QDialog* shown) { CloseFromWindowSystem(shown); });
    return ask();
}

TEST(WindowSystemClose, AnswersAsTheDrawnCloseOrIsIgnoredWhereNoneIsDrawn)
{
    QTreeItemModelEx pathTree(kPathTree, false);
    struct tagCase {
        const char* why;
        std::function<int()> run;
        int expected;
    };
    const tagCase kCases[] = {
        {"the file-system question",
         [] { return AskAndCloseFromWindowSystem([] { return (new CFileSystemDialog(nullptr))->exec(); }); },
         CFileSystemDialog::kClosed},
        {"the mode question",
         [] { return AskAndCloseFromWindowSystem([] { return (new CRecycleDriveSelectDialog(nullptr))->exec(); }); },
         CRecycleDriveSelectDialog::kClosed},
        {"the reuse offer", [] { return AskAndCloseFromWindowSystem([] { return AskReuseRecord(nullptr, false); }); },
         CMessageDialog::ResultClosed},
        // Shown without exec() and read before any event runs: its first look ends it by itself.
        {"the rebuild dialog",
         [&pathTree] {
             CBuildDataTreeDialog dialog(&pathTree, kScanQuick, true, nullptr);
             dialog.setAttribute(Qt::WA_DeleteOnClose, false);
             dialog.show();
             CloseFromWindowSystem(&dialog);
             return dialog.isVisible() ? kStayedOpen : dialog.result();
         },
         kStayedOpen},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.run(), c.expected);
    }
}

}  // namespace
