#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTreeView>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CDataReviewWidget.h"
#include "CDataScanWidget.h"
#include "CDriveSelectWidget.h"
#include "CExportFileDialog.h"
#include "CFileTypeSelectWidget.h"
#include "CMainWidget.h"
#include "CMessageDialog.h"
#include "CModeSelectWidget.h"
#include "CPartionModeWidget.h"
#include "CScanSelectWidget.h"
#include "CSelectItemWidget.h"
#include "LostPartitionDisk.h"
#include "RunApplication.h"
#include "WalkPlans.h"
#include "WalkScript.h"
#include "WalkSteps.h"
#include "WorkflowVocabulary.h"

namespace {

constexpr int kScanPatienceMs = 120000;
const char kRecoverText[] = "恢复";
const char kReuseQuestion[] = "是否复用？";

struct tagWalk {
    QString name;
    QWidget* window = nullptr;
    std::string destination;
    bool fileTypesSeen = false;
};
using Walk = std::shared_ptr<tagWalk>;

QDialog* ModalDialog()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

QString TextsOf(QWidget& widget)
{
    QString texts;
    for (QLabel* label : widget.findChildren<QLabel*>()) texts += label->text() + "\n";
    return texts;
}

// Home: the tile of a recovery mode.
tagWalkStep HomeTile(const Walk& w, int mode)
{
    return {"home", [w, mode] {
                CModeSelectWidget* home = Shown<CModeSelectWidget>(*w->window);
                if (!home) return false;
                Shot(w->window, w->name, "home");
                return PressModeTile(*home, mode);
            }};
}

// The file types, when the feature switches show them, then the drive page.
tagWalkStep PassFileTypes(const Walk& w)
{
    return {"file types", [w] {
                if (Shown<CDriveSelectWidget>(*w->window)) return true;
                CFileTypeSelectWidget* types = Shown<CFileTypeSelectWidget>(*w->window);
                if (types && !w->fileTypesSeen) {
                    w->fileTypesSeen = true;
                    Shot(w->window, w->name, "file-types");
                    ClickLater(CommonButton(*types));
                }
                return false;
            }};
}

// Clicks the drive page's start button once it is enabled.
bool PressStart(CDriveSelectWidget& drive)
{
    QPushButton* next = CommonButton(drive);
    if (!next || !next->isEnabled()) return false;
    ClickLater(next);
    return true;
}

// The drive page: the image's tile, then its start button; the next page is
// grabbed as soon as it is in view.
tagWalkStep ChooseDisk(const Walk& w, uint64_t diskBytes, bool wholeDisk)
{
    return {"drive", [w, diskBytes, wholeDisk] {
                CDriveSelectWidget* drive = Shown<CDriveSelectWidget>(*w->window);
                if (!drive || !PressDiskTile(*drive, diskBytes, wholeDisk)) return false;
                Shot(w->window, w->name, "drive");
                return PressStart(*drive);
            }};
}

// The lost-partition page's tables: the disks (0) and the found partitions (1).
QTableWidget* PartitionTable(CPartionModeWidget& page, int which)
{
    const QList<QTableWidget*> tables = page.findChildren<QTableWidget*>();
    return tables.size() > which ? tables[which] : nullptr;
}

// The lost-partition page: the wiped disk's row, then the partition search;
// once it has ended, the second partition it found, then the start button.
std::vector<tagWalkStep> ChooseSecondLostPartition(const Walk& w)
{
    auto page = [w] { return Shown<CPartionModeWidget>(*w->window); };
    return {
        {"lost-partition search",
         [w, page] {
             CPartionModeWidget* lost = page();
             if (!lost || !lost->IsLoaded() || !lost->GetListModel()) return false;
             const int row = WholeDiskRow(*lost->GetListModel(), tagLostPartitionDisk::kDiskBytes);
             auto* search = lost->findChild<QPushButton*>("exportPath");
             QTableWidget* disks = PartitionTable(*lost, 0);
             if (row < 0 || !search || !disks) return false;
             ClickRow(*disks, row);
             if (!search->isEnabled()) return false;
             Shot(w->window, w->name, "disk");
             ClickLater(search);
             return true;
         }},
        {"found partitions",
         [w, page] {
             CPartionModeWidget* lost = page();
             if (!lost || lost->IsSearching() || !lost->GetFoundPartitionModel()) return false;
             QTableWidget* found = PartitionTable(*lost, 1);
             if (!found || found->rowCount() < 2) return false;
             ClickRow(*found, 1);
             Shot(w->window, w->name, "found-partitions");
             return true;
         },
         60000},
        {"start",
         [w] {
             CDriveSelectWidget* drive = Shown<CDriveSelectWidget>(*w->window);
             return drive && PressStart(*drive);
         }},
    };
}

// The results page's path tree: the chosen volume's node, checked whole.
tagWalkStep CheckTopNode(const Walk& w)
{
    return {"check the volume", [w] {
                CDataReviewWidget* results = Shown<CDataReviewWidget>(*w->window);
                QTreeView* tree = results ? PathTree(*results) : nullptr;
                const QModelIndex top = tree && tree->model() ? tree->model()->index(0, 0) : QModelIndex();
                if (!top.isValid()) return false;
                ClickTreeNode(*tree, top, true);
                Shot(w->window, w->name, "volume-checked");
                return true;
            }};
}

// The drive page: what the image's partition tile tells of its free space,
// written to the report for the test to weigh.
tagWalkStep ReadFreeSpace(const Walk& w)
{
    return {"free space", [w] {
                CDriveSelectWidget* drive = Shown<CDriveSelectWidget>(*w->window);
                CSelectItemWidget* tile = drive ? DiskTile(*drive, kFatDiskBytes, false) : nullptr;
                if (!tile) return false;
                QString sizeText;
                for (QLabel* label : tile->findChildren<QLabel*>()) {
                    const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
                    if (text.contains(QString::fromUtf8("共"))) sizeText = text;
                }
                auto* bar = tile->findChild<QProgressBar*>("partionProgress");
                if (sizeText.isEmpty() || !bar) return false;
                Shot(w->window, w->name, "drive");
                std::ofstream(w->destination + "/" + kTileReport)
                    << sizeText.toStdString() << "\n" << !bar->isHidden() << "\n" << bar->value() << "\n";
                return true;
            }};
}

// The scan in view (a small disk's scan may be over by the next tick).
tagWalkStep ScanShown(const Walk& w)
{
    return {"scan", [w] {
                if (Shown<CDataScanWidget>(*w->window)) {
                    Shot(w->window, w->name, "scan");
                    return true;
                }
                return Shown<CDataReviewWidget>(*w->window) != nullptr;
            }};
}

// The results with the path tree in view, once it holds a node. Nothing
// here waits inside a tick: a dialog the results page opens meanwhile would
// stop the walk's timer.
std::vector<tagWalkStep> Results(const Walk& w)
{
    return {{"results",
             [w] {
                 CDataReviewWidget* results = Shown<CDataReviewWidget>(*w->window);
                 auto* tab = results ? results->findChild<QWidget*>("file_path_tree") : nullptr;
                 if (!tab) return false;
                 ClickLater(tab->findChild<QPushButton*>());
                 return true;
             },
             kScanPatienceMs},
            {"path tree",
             [w] {
                 QTreeView* tree = PathTree(*Shown<CDataReviewWidget>(*w->window));
                 if (!tree || !tree->model() || tree->model()->rowCount() == 0) return false;
                 tree->expandAll();
                 Shot(w->window, w->name, "results");
                 return true;
             }}};
}

// The results page's path tree: a folder's check box, then the volume's
// label, whose files are checked one by one in the table.
std::vector<tagWalkStep> CheckFolderAndFiles(const Walk& w)
{
    auto results = [w] { return Shown<CDataReviewWidget>(*w->window); };
    return {
        {"check Docs",
         [w, results] {
             QTreeView* tree = PathTree(*results());
             const QModelIndex docs = TreeNode(*tree, "Docs");
             if (!docs.isValid()) return false;
             ClickTreeNode(*tree, docs, true);
             return true;
         }},
        {"Docs listed",
         [w, results] {
             QTableView* table = FileTable(*results());
             if (TableRow(*table, [](const QString& n) { return n == "a.txt"; }) < 0) return false;
             Shot(w->window, w->name, "folder-checked");
             QTreeView* tree = PathTree(*results());
             ClickTreeNode(*tree, TreeNode(*tree, "Docs").parent(), false);
             return true;
         }},
        {"check single files",
         [w, results] {
             QTableView* table = FileTable(*results());
             const int notes = TableRow(*table, [](const QString& n) { return n == "notes.txt"; });
             // A deleted entry keeps its name but for the first letter.
             const int gone = TableRow(*table, [](const QString& n) { return n.mid(1) == "one.txt"; });
             if (notes < 0 || gone < 0) return false;
             ClickRowCheckBox(*table, notes);
             ClickRowCheckBox(*table, gone);
             Shot(w->window, w->name, "files-checked");
             return true;
         }},
    };
}

std::vector<tagWalkStep> Recover(const Walk& w)
{
    return {
        {"recover",
         [w] {
             QPushButton* recover = CommonButton(*Shown<CDataReviewWidget>(*w->window), kRecoverText);
             if (!recover || !recover->isEnabled()) return false;
             ClickLater(recover);
             return true;
         }},
        {"destination",
         [w] {
             auto* dialog = qobject_cast<CExportFileDialog*>(ModalDialog());
             auto* path = dialog ? dialog->findChild<QLineEdit*>("exportPathEdit") : nullptr;
             if (!path || !path->isVisible()) return false;
             path->setText(QString::fromStdString(w->destination));
             Shot(dialog, w->name, "destination");
             QPushButton* confirm = dialog->findChild<QPushButton*>("exportConfirmButton");
             if (!confirm || !confirm->isEnabled()) return false;
             ClickLater(confirm);
             return true;
         },
         30000, true},
        {"recovered",
         [w] {
             auto* dialog = qobject_cast<CExportFileDialog*>(ModalDialog());
             auto* open = dialog ? dialog->findChild<QPushButton*>("exportOpenButton") : nullptr;
             if (!open || open->isHidden()) return false;
             Shot(dialog, w->name, "recovered");
             dialog->slotCloseBtnClicked(false);
             return true;
         },
         120000, true},
    };
}

// The wizard's first page is the drive page; a disk that is not quick to
// scan leads to the scan kinds, whose start begins the scan.
tagWalkStep WizardScanKinds(const Walk& w)
{
    return {"scan kinds", [w] {
                if (Shown<CDataScanWidget>(*w->window) || Shown<CDataReviewWidget>(*w->window)) return true;
                CScanSelectWidget* kinds = Shown<CScanSelectWidget>(*w->window);
                QPushButton* start = kinds ? CommonButton(*kinds) : nullptr;
                if (!start) return false;
                Shot(w->window, w->name, "scan-kinds");
                ClickLater(start);
                return true;
            }};
}

// The question whether to reuse the drive's saved record: yes.
tagWalkStep ReuseRecord(const Walk& w)
{
    return {"reuse question",
            [w] {
                auto* dialog = qobject_cast<CMessageDialog*>(ModalDialog());
                if (!dialog || !TextsOf(*dialog).contains(QString::fromUtf8(kReuseQuestion))) return false;
                Shot(dialog, w->name, "reuse-question");
                dialog->done(CMessageDialog::ResultOk);
                return true;
            },
            30000, true};
}

std::vector<tagWalkStep> StepsOf(const Walk& w)
{
    std::vector<tagWalkStep> steps;
    auto add = [&steps](std::vector<tagWalkStep> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    if (w->name == kWalkDeleted) {
        add({HomeTile(w, kModeDeleted), PassFileTypes(w), ChooseDisk(w, kFatDiskBytes, false), ScanShown(w)});
        add(Results(w));
        add(CheckFolderAndFiles(w));
        add(Recover(w));
    } else if (w->name == kWalkWizard) {
        add({{"wizard drive page", [w] { return Shown<CDriveSelectWidget>(*w->window) != nullptr; }},
             ChooseDisk(w, kFatDiskBytes, false), WizardScanKinds(w), ScanShown(w)});
        add(Results(w));
    } else if (w->name == kWalkDeep) {
        add({HomeTile(w, kModeDeep), PassFileTypes(w), ChooseDisk(w, kRawDiskBytes, true), ScanShown(w)});
        add(Results(w));
    } else if (w->name == kWalkLostPartition) {
        add({HomeTile(w, kModeLostPartition), PassFileTypes(w)});
        add(ChooseSecondLostPartition(w));
        add({ScanShown(w)});
        add(Results(w));
        add({CheckTopNode(w)});
        add(Recover(w));
    } else if (w->name == kWalkFreeSpace) {
        add({HomeTile(w, kModeDeleted), PassFileTypes(w), ReadFreeSpace(w)});
    } else if (w->name == kWalkDeepAgain) {
        add({HomeTile(w, kModeDeep), PassFileTypes(w), ChooseDisk(w, kRawDiskBytes, true), ReuseRecord(w)});
        add(Results(w));
    }
    return steps;
}

}  // namespace

int RunWalk(const std::string& walk, const std::string& destination)
{
    auto w = std::make_shared<tagWalk>();
    w->name = QString::fromStdString(walk);
    w->destination = destination;
    // The script lives and dies with the window; its outcome is read at
    // the first shutdown step, while the window is still there.
    CWalkScript* script = nullptr;
    bool passed = false;
    QString failure = "the main window never showed";
    tagRunHooks hooks;
    hooks.beforeEventLoop = [&](CMainWidget& window) {
        w->window = &window;
        script = new CWalkScript(window, StepsOf(w));
        script->setObjectName("e2e-" + w->name);
        script->Start();
    };
    hooks.shutdownStep = [&](const char*) {
        if (!script) return;
        passed = script->Passed();
        failure = script->Passed() || !script->Failure().isEmpty() ? script->Failure() : "the window closed mid-walk";
        script = nullptr;
    };
    std::vector<std::string> args = {"tolvarecmac", "DebugNomal"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int result = RunApplication(static_cast<int>(args.size()), argv.data(), hooks);
    if (!passed) {
        std::fprintf(stderr, "walk %s failed: %s\n", walk.c_str(), qPrintable(failure));
        return 1;
    }
    return result;
}
