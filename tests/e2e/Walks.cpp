#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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
#include "ProcessMemory.h"
#include "ProductAdapter/DRDestinationChanges.h"
#include "QTreeItemModelEx.h"
#include "RunApplication.h"
#include "WalkPlans.h"
#include "WalkScript.h"
#include "WalkSteps.h"
#include "WorkflowVocabulary.h"

namespace {

constexpr int kScanPatienceMs = 120000;
const char kRecoverText[] = "恢复";
const char kReuseQuestion[] = "是否复用？";
const char kScanDoneTitle[] = "扫描完成！";

// Where the frozen-signal walk marks its first write and finds the case's
// answer: the install folder, where the program runs.
std::string g_markFolder;

// The first write of a copy marks that it waits and waits for the case to
// freeze the destination's volume, a minute at most; then it is made.
ssize_t WriteOnceFrozen(int fd, const void* bytes, size_t length)
{
    static std::atomic<bool> first{true};
    if (first.exchange(false)) {
        std::ofstream(g_markFolder + "/" + kWritingMark) << "writing";
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (::access((g_markFolder + "/" + kFrozenMark).c_str(), F_OK) != 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::write(fd, bytes, length);
}

struct tagWalk {
    QString name;
    QWidget* window = nullptr;
    std::string destination;
    unsigned long long homeKiB = 0;  // resident with the home page shown
    QStringList twins;               // the twin walk's disk images
    int round = 0;                   // of a walk that passes a page again; names its pictures
    CWalkScript* script = nullptr;
};
using Walk = std::shared_ptr<tagWalk>;

QDialog* ModalDialog()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The walk's pictures. The memory walk takes none: a picture of the window
// would count in the peak it measures.
void TakeShot(const Walk& w, QWidget* widget, const char* name)
{
    if (w->name == kWalkDeepMemory) return;
    Shot(widget, w->name, w->round ? QString("%1-%2").arg(w->round).arg(name) : QString(name));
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
                TakeShot(w, w->window, "home");
                return PressModeTile(*home, mode);
            }};
}

// The file types, when the feature switches show them, then the drive page.
tagWalkStep PassFileTypes(const Walk& w)
{
    auto seen = std::make_shared<bool>(false);
    return {"file types", [w, seen] {
                if (Shown<CDriveSelectWidget>(*w->window)) return true;
                CFileTypeSelectWidget* types = Shown<CFileTypeSelectWidget>(*w->window);
                if (types && !*seen) {
                    *seen = true;
                    TakeShot(w, w->window, "file-types");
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
tagWalkStep ChooseDisk(const Walk& w, bool wholeDisk, const QString& image = QString())
{
    return {"drive", [w, wholeDisk, image] {
                CDriveSelectWidget* drive = Shown<CDriveSelectWidget>(*w->window);
                if (!drive || !PressDiskTile(*drive, wholeDisk, image)) return false;
                TakeShot(w, w->window, "drive");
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
             const int row = WholeDiskRow(*lost->GetListModel());
             auto* search = lost->findChild<QPushButton*>("exportPath");
             QTableWidget* disks = PartitionTable(*lost, 0);
             if (row < 0 || !search || !disks) return false;
             ClickRow(*disks, row);
             if (!search->isEnabled()) return false;
             TakeShot(w, w->window, "disk");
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
             TakeShot(w, w->window, "found-partitions");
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
                TakeShot(w, w->window, "volume-checked");
                return true;
            }};
}

// The drive page: what the image's partition tile tells of its free space,
// written to the report for the test to weigh.
tagWalkStep ReadFreeSpace(const Walk& w)
{
    return {"free space", [w] {
                CDriveSelectWidget* drive = Shown<CDriveSelectWidget>(*w->window);
                CSelectItemWidget* tile = drive ? DiskTile(*drive, false) : nullptr;
                if (!tile) return false;
                QString sizeText;
                for (QLabel* label : tile->findChildren<QLabel*>()) {
                    const QString text = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
                    if (text.contains(QString::fromUtf8("共"))) sizeText = text;
                }
                auto* bar = tile->findChild<QProgressBar*>("partionProgress");
                if (sizeText.isEmpty() || !bar) return false;
                TakeShot(w, w->window, "drive");
                std::ofstream(w->destination + "/" + kTileReport) << sizeText.toStdString() << "\n"
                                                                  << !bar->isHidden() << "\n"
                                                                  << bar->value() << "\n";
                return true;
            }};
}

// The scan in view (a small disk's scan may be over by the next tick).
tagWalkStep ScanShown(const Walk& w)
{
    return {"scan", [w] {
                if (Shown<CDataScanWidget>(*w->window)) {
                    TakeShot(w, w->window, "scan");
                    return true;
                }
                return Shown<CDataReviewWidget>(*w->window) != nullptr;
            }};
}

// The scan in view, its percentage read at every tick until the results
// show: one bar over the whole scan never goes back, so a walk whose bar
// fell stays here until it runs out of patience.
tagWalkStep ScanNeverGoingBack(const Walk& w)
{
    auto highest = std::make_shared<double>(0.0);
    auto wentBack = std::make_shared<bool>(false);
    auto shot = std::make_shared<bool>(false);
    return {"scan, its bar never going back",
            [w, highest, wentBack, shot] {
                if (CDataScanWidget* scan = Shown<CDataScanWidget>(*w->window)) {
                    if (!*shot) TakeShot(w, w->window, "scan");
                    *shot = true;
                    auto* label = scan->findChild<QLabel*>("scanPrecentLabel");
                    const QString text = label ? label->text() : QString();
                    bool number = false;
                    const double percent = text.left(text.size() - 1).toDouble(&number);
                    if (number && percent < *highest) *wentBack = true;
                    if (number) *highest = std::max(*highest, percent);
                    return false;
                }
                return !*wentBack && Shown<CDataReviewWidget>(*w->window) != nullptr;
            },
            kScanPatienceMs};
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
            {"path tree", [w] {
                 QTreeView* tree = PathTree(*Shown<CDataReviewWidget>(*w->window));
                 if (!tree || !tree->model() || tree->model()->rowCount() == 0) return false;
                 tree->expandAll();
                 TakeShot(w, w->window, "results");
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
             TakeShot(w, w->window, "folder-checked");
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
             TakeShot(w, w->window, "files-checked");
             return true;
         }},
    };
}

// The scan-complete reminder, closed as a user closes it, should it come up
// over the recovery's own dialogs; true when it was there.
bool AnswerReminder(const Walk& w)
{
    auto* dialog = qobject_cast<CMessageDialog*>(ModalDialog());
    if (!dialog || !TextsOf(*dialog).contains(QString::fromUtf8(kScanDoneTitle))) return false;
    TakeShot(w, dialog, "reminder");
    dialog->done(CMessageDialog::ResultOk);
    return true;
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
             if (AnswerReminder(w)) return false;
             auto* dialog = qobject_cast<CExportFileDialog*>(ModalDialog());
             auto* path = dialog ? dialog->findChild<QLineEdit*>("exportPathEdit") : nullptr;
             if (!path || !path->isVisible()) return false;
             path->setText(QString::fromStdString(w->destination));
             TakeShot(w, dialog, "destination");
             QPushButton* confirm = dialog->findChild<QPushButton*>("exportConfirmButton");
             if (!confirm || !confirm->isEnabled()) return false;
             ClickLater(confirm);
             return true;
         },
         30000, true},
        {"recovered",
         [w] {
             if (AnswerReminder(w)) return false;
             auto* dialog = qobject_cast<CExportFileDialog*>(ModalDialog());
             auto* open = dialog ? dialog->findChild<QPushButton*>("exportOpenButton") : nullptr;
             if (!open || open->isHidden()) return false;
             TakeShot(w, dialog, "recovered");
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
                TakeShot(w, w->window, "scan-kinds");
                ClickLater(start);
                return true;
            }};
}

// The question whether to reuse the drive's saved record: yes, or scan again.
tagWalkStep AnswerReuse(const Walk& w, bool reuse)
{
    return {"reuse question",
            [w, reuse] {
                auto* dialog = qobject_cast<CMessageDialog*>(ModalDialog());
                if (!dialog || !TextsOf(*dialog).contains(QString::fromUtf8(kReuseQuestion))) return false;
                TakeShot(w, dialog, "reuse-question");
                dialog->done(reuse ? CMessageDialog::ResultOk : CMessageDialog::ResultCancel);
                return true;
            },
            30000, true};
}

// The scan begins with no question whether to reuse a record: none of the
// chosen disk is at hand.
tagWalkStep NoReuseOffered(const Walk& w)
{
    return {"no reuse question",
            [w] {
                auto* dialog = qobject_cast<CMessageDialog*>(ModalDialog());
                if (dialog && TextsOf(*dialog).contains(QString::fromUtf8(kReuseQuestion))) {
                    TakeShot(w, dialog, "reuse-question");
                    w->script->Fail("a record of another disk was offered");
                    return false;
                }
                return Shown<CDataScanWidget>(*w->window) || Shown<CDataReviewWidget>(*w->window);
            },
            30000, true};
}

// The results' path tree holds the folder only the twin disk of index has,
// and never the other's.
tagWalkStep TwinFilesShown(const Walk& w, int index)
{
    return {"the disk's own files", [w, index] {
                QTreeView* tree = PathTree(*Shown<CDataReviewWidget>(*w->window));
                if (!tree) return false;
                if (TreeNode(*tree, kTwinFolders[1 - index]).isValid()) {
                    const QString disk = w->twins.value(index);
                    w->script->Fail(QString("the results of %1 hold the other disk's files").arg(disk));
                    return false;
                }
                if (!TreeNode(*tree, kTwinFolders[index]).isValid()) return false;
                tree->expandAll();
                TakeShot(w, w->window, "own-files");
                return true;
            }};
}

// The drive page: the second twin's partition chosen, then the first twin
// plugged in and the drives listed again (刷新). The chosen tile stays chosen,
// though no longer the first, and the start scans its disk.
std::vector<tagWalkStep> ChooseThenPlugIn(const Walk& w)
{
    return {
        {"choose the second disk's partition",
         [w] {
             CDriveSelectWidget* drive = Shown<CDriveSelectWidget>(*w->window);
             if (!drive || !PressDiskTile(*drive, false, w->twins.value(1))) return false;
             TakeShot(w, w->window, "chosen");
             qputenv("TOLVAREC_DISK_IMAGES", (w->twins.value(0) + ":" + w->twins.value(1)).toLocal8Bit());
             Later([drive] { drive->slotRefreshBtnClicked(false); });
             return true;
         }},
        {"listed again with the plugged-in disk",
         [w] {
             CDriveSelectWidget* drive = Shown<CDriveSelectWidget>(*w->window);
             if (!drive || !DiskTile(*drive, false, w->twins.value(0))) return false;
             TakeShot(w, w->window, "listed-again");
             CSelectItemWidget* chosen = DiskTile(*drive, false, w->twins.value(1));
             // Told apart: a listing that lost the chosen disk is not a page that lost the choice.
             if (!chosen || !chosen->IsChecked()) {
                 w->script->Fail(chosen ? "the chosen partition's tile is no longer chosen"
                                        : "the chosen partition's disk is no longer listed");
                 return false;
             }
             return PressStart(*drive);
         }},
    };
}

// Starts the next round of a walk; a record is offered only once it was
// last read a second ago.
tagWalkStep NextRound(const Walk& w)
{
    auto started = std::make_shared<QElapsedTimer>();
    return {"next round", [w, started] {
                if (!started->isValid()) started->start();
                if (started->elapsed() < 1100) return false;
                ++w->round;
                return true;
            }};
}

// The home page in view: the resident size then, and the peak started afresh
// for the next scan. After a scan this is what letting its results go left.
tagWalkStep NoteHomeMemory(const Walk& w, int round)
{
    return {"home memory", [w, round] {
                if (!Shown<CModeSelectWidget>(*w->window)) return false;
                const unsigned long long residentKiB = ProcessStatusKiB("VmRSS:");
                if (round == 0) {
                    w->homeKiB = residentKiB;
                    std::printf("window: resident at home %.1f MiB\n", residentKiB / 1024.0);
                } else {
                    std::printf(
                        "window: scan %d released: resident %.1f MiB (%+.1f MiB against home before the "
                        "first scan)\n",
                        round, residentKiB / 1024.0,
                        (static_cast<double>(residentKiB) - static_cast<double>(w->homeKiB)) / 1024.0);
                }
                std::fflush(stdout);
                ResetPeakMemory();
                return true;
            }};
}

// The files the path tree holds and the process's peak memory since the
// home page, against 1 KiB a file plus 64 MiB.
tagWalkStep ReportMemory(const Walk& w, int round)
{
    return {"memory", [w, round] {
                QTreeView* tree = PathTree(*Shown<CDataReviewWidget>(*w->window));
                auto* model = tree ? dynamic_cast<QTreeItemModelEx*>(tree->model()) : nullptr;
                if (!model) return false;
                constexpr unsigned long long kBaseKiB = 64 * 1024;
                const unsigned long long files = model->GetFileItems();
                const unsigned long long peakKiB = ProcessStatusKiB("VmHWM:");
                const unsigned long long goalKiB = files + kBaseKiB;
                std::printf("window: scan %d: %llu files; peak %.1f MiB, goal %.1f MiB, ratio %.2f\n", round, files,
                            peakKiB / 1024.0, goalKiB / 1024.0, static_cast<double>(peakKiB) / goalKiB);
                std::fflush(stdout);
                return true;
            }};
}

// The results page's back button, and going on back when asked.
std::vector<tagWalkStep> BackHome(const Walk& w)
{
    return {{"back",
             [w] {
                 CDataReviewWidget* results = Shown<CDataReviewWidget>(*w->window);
                 if (!results) return false;
                 Later([results] { results->slotReturnHomePage(false); });
                 return true;
             }},
            {"go on back",
             [] {
                 auto* dialog = qobject_cast<CMessageDialog*>(ModalDialog());
                 if (!dialog) return false;
                 // A scan's end box that came late is closed; the question is waited for.
                 if (!LabelTexts(*dialog).contains(QString::fromUtf8("返回上一步"))) {
                     dialog->close();
                     return false;
                 }
                 dialog->done(CMessageDialog::ResultOk);
                 return true;
             },
             30000, true}};
}

// Deep scans of the twin disks: the first, then the second, for which the
// first's record is not offered, then the first again, whose record is.
std::vector<tagWalkStep> TwinRounds(const Walk& w)
{
    std::vector<tagWalkStep> steps;
    auto add = [&steps](std::vector<tagWalkStep> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    const int order[] = {0, 1, 0};
    for (int round = 0; round < 3; ++round) {
        const int index = order[round];
        const bool offered = round == 2;
        add({NextRound(w), HomeTile(w, kModeDeep), PassFileTypes(w), ChooseDisk(w, false, w->twins.value(index))});
        add({offered ? AnswerReuse(w, true) : NoReuseOffered(w), ScanShown(w)});
        add(Results(w));
        add({TwinFilesShown(w, index)});
        if (!offered) add(BackHome(w));
    }
    return steps;
}

// Three deep scans of the offered disk, each to its results and
// back home, with the memory each took and left.
std::vector<tagWalkStep> MemoryRounds(const Walk& w)
{
    constexpr int kRounds = 3;
    std::vector<tagWalkStep> steps;
    for (int round = 1; round <= kRounds; ++round) {
        steps.push_back(NoteHomeMemory(w, round - 1));
        steps.push_back(HomeTile(w, kModeDeep));
        steps.push_back(PassFileTypes(w));
        steps.push_back(ChooseDisk(w, true));
        if (round > 1) steps.push_back(AnswerReuse(w, false));
        steps.push_back(ScanShown(w));
        for (tagWalkStep& step : Results(w)) steps.push_back(std::move(step));
        steps.push_back(ReportMemory(w, round));
        for (tagWalkStep& step : BackHome(w)) steps.push_back(std::move(step));
    }
    steps.push_back(NoteHomeMemory(w, kRounds));
    return steps;
}

std::vector<tagWalkStep> StepsOf(const Walk& w)
{
    std::vector<tagWalkStep> steps;
    auto add = [&steps](std::vector<tagWalkStep> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    if (w->name == kWalkDeleted) {
        add({HomeTile(w, kModeDeleted), PassFileTypes(w), ChooseDisk(w, false), ScanNeverGoingBack(w)});
        add(Results(w));
        add(CheckFolderAndFiles(w));
        add(Recover(w));
    } else if (w->name == kWalkFrozenSignal) {
        add({HomeTile(w, kModeDeleted), PassFileTypes(w), ChooseDisk(w, false), ScanNeverGoingBack(w)});
        add(Results(w));
        add(CheckFolderAndFiles(w));
        std::vector<tagWalkStep> recover = Recover(w);
        recover.pop_back();  // the recovery never ends: the case ends the program
        add(recover);
        add({{"ended by a signal", [] { return false; }, 120000, true}});
    } else if (w->name == kWalkWizard) {
        add({{"wizard drive page", [w] { return Shown<CDriveSelectWidget>(*w->window) != nullptr; }},
             ChooseDisk(w, false),
             WizardScanKinds(w),
             ScanShown(w)});
        add(Results(w));
    } else if (w->name == kWalkDeep) {
        add({HomeTile(w, kModeDeep), PassFileTypes(w), ChooseDisk(w, true), ScanNeverGoingBack(w)});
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
    } else if (w->name == kWalkDeepMemory) {
        add(MemoryRounds(w));
    } else if (w->name == kWalkDeepAgain) {
        add({HomeTile(w, kModeDeep), PassFileTypes(w), ChooseDisk(w, true), AnswerReuse(w, true)});
        add(Results(w));
    } else if (w->name == kWalkTwins) {
        add(TwinRounds(w));
    } else if (w->name == kWalkPlugIn) {
        add({HomeTile(w, kModeDeleted), PassFileTypes(w)});
        add(ChooseThenPlugIn(w));
        add({ScanShown(w)});
        add(Results(w));
        add({TwinFilesShown(w, 1)});
    }
    return steps;
}

}  // namespace

int RunWalk(const std::string& walk, const std::string& argument)
{
    auto w = std::make_shared<tagWalk>();
    w->name = QString::fromStdString(walk);
    w->destination = argument;
    if (walk == kWalkTwins || walk == kWalkPlugIn) w->twins = QString::fromStdString(argument).split(':');
    // The script lives and dies with the window; its outcome is read at
    // the first shutdown step, while the window is still there.
    CWalkScript* script = nullptr;
    bool passed = false;
    QString failure = "the main window never showed";
    tagRunHooks hooks;
    hooks.beforeEventLoop = [&](CMainWidget& window) {
        w->window = &window;
        script = new CWalkScript(window, StepsOf(w));
        w->script = script;
        script->setObjectName("e2e-" + w->name);
        script->Start();
    };
    hooks.shutdownStep = [&](const char*) {
        if (!script) return;
        passed = script->Passed();
        failure = script->Passed() || !script->Failure().isEmpty() ? script->Failure() : "the window closed mid-walk";
        script = nullptr;
    };
    if (walk == kWalkFrozenSignal) {
        g_markFolder = std::filesystem::current_path().string();
        NORV::tagDestinationChanges changes;
        changes.write = &WriteOnceFrozen;
        NORV::SetDestinationChanges(changes);
    }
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
