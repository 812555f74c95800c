/*
 * Shows the results of a scan and routes the user onward. Initialize hands the three result trees
 * to a tree browser and a search list, which share one row. A text search or a filter search hides
 * and releases the browser and runs in the search list; cancelling brings the browser back. After
 * Initialize, a one-shot timer either shows an end-of-scan reminder or, when nothing was found,
 * moves on by itself to a deep scan or a whole-disk scan. The counter labels and the recover
 * button follow the views' check-state signal. Preview and recover both take the shown view's
 * selection through CurrentSelection before opening their dialogs.
 */
#include "CDataReviewWidget.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "CAppServerGlobalSetting.h"
#include "CDeviceOfflineGuard.h"
#include "CExportFileDialog.h"
#include "CFilePreviewDialog.h"
#include "CFilterSearchDialog.h"
#include "CIconTextButton.h"
#include "CMessageDialog.h"
#include "CSearchLineEdit.h"
#include "CSearchSettingWidget.h"
#include "CSearchWidget.h"
#include "CViewWidget.h"
#include "EngineResultCalls.h"
#include "ExportSelection.h"
#include "Log4z.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultColumns.h"
#include "ReuseQuestion.h"
#include "RichTextAccent.h"
#include "ScanRecordQuery.h"
#include "SearchKinds.h"
#include "ShellWidgetSupport.h"
#include "VelmoraBasedString.h"
#include "urlopen/UrlOpener.h"

namespace {

// The step an empty result takes by itself, kept in m_automaticStep; Initialize treats -1 there as
// no step.
constexpr int kStepDeepScan = 0;
constexpr int kStepDiskScan = 1;
// The box narrows once it holds text, making room for the clear button shown beside it.
constexpr int kEditWide = 165;
constexpr int kEditNarrow = 135;
const char kInitialPlaceholder[] = "请输入搜索内容";
const char kCancelledPlaceholder[] = "请输入文件名";

// The search popup hangs below the search button, its right edge under the
// button's, moved left as far as it takes to stay inside the window.
QPoint SearchPopupPosition(const QRect& button, const QSize& popup, const QRect& window)
{
    // Example: button right 900, window left 100 and right 1000, popup width 300 gives right 901
    // and x = max(100, 601) = 601. With button right 300, x = max(100, 1) = 100, so the popup is
    // held at the window's left edge. y is always 30 below the button's top.
    const int right = std::min(button.right(), window.right()) + 1;
    return QPoint(std::max(window.left(), right - popup.width()), button.top() + 30);
}

QString CounterText(const QString& format, ULONGLONG count, ULONGLONG size)
{
    // %1 takes the count and %2 the byte size, which the engine's converter turns into readable
    // text.
    return format.arg(count).arg(QString::fromStdString(VelmoraBased::convert_file_size(static_cast<long long>(size))));
}

// Guards every index into m_kindTexts.
bool IsSearchKind(int kind) { return kind >= 0 && kind < kSearchKindCount; }

}  // namespace

CDataReviewWidget::CDataReviewWidget(QWidget* parent) : CRecoveryBaseWidget(parent, true, false, false, 46)
{
    // Registering ULONGLONG lets the views' check-state signal, which carries it, also cross
    // queued connections.
    qRegisterMetaType<ULONGLONG>("ULONGLONG");
    qApp->installNativeEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    BuildTopBar(layout);
    auto* views = new QHBoxLayout;
    m_browser = new CViewWidget(this);
    m_searchView = new CSearchWidget(this);
    m_searchView->hide();
    views->addWidget(m_browser);
    views->addWidget(m_searchView);
    layout->addLayout(views, 1);
    BuildBottomBar(layout);

    connect(m_pBackButton, &CIconTextButton::clicked, this, &CDataReviewWidget::slotReturnHomePage);
    connect(m_filterButton, &CIconTextButton::clicked, this, &CDataReviewWidget::slotFilterSearch);
    connect(m_searchEdit, &CSearchLineEdit::returnPressed, this, &CDataReviewWidget::slotSearchEnterClick);
    connect(m_searchEdit, &CSearchLineEdit::signalSearchLineEditClick, this,
            &CDataReviewWidget::slotSearchLineEditClick);
    connect(m_searchEdit, &CSearchLineEdit::textChanged, this, &CDataReviewWidget::slotSearchEditTextChanged);
    connect(m_clearSearchButton, &QPushButton::clicked, this, &CDataReviewWidget::slotSearchActionCancel);
    connect(m_searchButton, &QPushButton::clicked, this, &CDataReviewWidget::slotSearchActionClick);
    connect(m_browser, &CViewWidget::signalCheckStateChange, this, &CDataReviewWidget::slotCheckStateChange);
    connect(m_browser, &CViewWidget::signalPreviewFile, this, &CDataReviewWidget::slotPreviewFile);
    connect(m_searchView, &CSearchWidget::signalCheckStateChange, this, &CDataReviewWidget::slotCheckStateChange);
    connect(m_searchView, &CSearchWidget::signalPreviewFile, this, &CDataReviewWidget::slotPreviewFile);
    connect(m_searchView, &CSearchWidget::signalSearchFinish, this, &CDataReviewWidget::slotSearchFinish);
    connect(m_diskButton, &QPushButton::clicked, this, &CDataReviewWidget::slotToDiskScanPage);
    connect(m_recoverButton, &QPushButton::clicked, this, &CDataReviewWidget::slotExportBtnClicked);
    // The browser's name-repair request stays unconnected: no page offers that dialog.

    CDeviceOfflineGuard::Instance().Install(CDeviceOfflineGuard::KindRecovery);
    // The recovery kind is installed in the guard before the offline connection is made, and the
    // page stays attached to the guard until the destructor detaches it.
    RenewOfflineConnection();
    CDeviceOfflineGuard::Instance().Attach(this, CDeviceOfflineGuard::KindRecovery);
}

CDataReviewWidget::~CDataReviewWidget()
{
    CDeviceOfflineGuard::Instance().Detach(this, CDeviceOfflineGuard::KindRecovery);
    qApp->removeNativeEventFilter(this);
}

void CDataReviewWidget::BuildTopBar(QLayout* layout)
{
    auto* top = new QHBoxLayout;
    m_filterButton = new CIconTextButton(this, ICON_TEXT_ROUNDED, QStringLiteral("筛选"),
                                         ShellResourcePath("/Resources/icon_FileFilter_nor.png"),
                                         ShellResourcePath("/Resources/icon_FileFilter_sel.png"));
    m_filterButton->setFixedSize(62, 28);
    m_searchEdit = new CSearchLineEdit(this, QString::fromUtf8(kInitialPlaceholder));
    m_searchEdit->setObjectName("dataReviewSearchEdit");
    m_searchEdit->setFixedSize(kEditWide, 28);
    m_clearSearchButton = new QPushButton(this);
    m_clearSearchButton->setObjectName("dataReviewSearchBtn");
    m_clearSearchButton->setProperty("m_state", "close");
    m_clearSearchButton->setFixedSize(30, 28);
    m_clearSearchButton->setFlat(true);
    m_clearSearchButton->setIcon(QIcon(ShellResourcePath("/Resources/search_icon_clear.png")));
    m_clearSearchButton->hide();
    m_searchButton = new QPushButton(QStringLiteral("搜索"), this);
    m_searchButton->setObjectName("SearchButton");
    m_searchButton->setFixedSize(45, 28);
    top->addWidget(m_pBackButton);
    top->addStretch();
    top->addWidget(m_filterButton);
    top->addSpacing(15);
    top->addWidget(m_searchEdit);
    top->addWidget(m_clearSearchButton);
    top->addWidget(m_searchButton);
    static_cast<QBoxLayout*>(layout)->addLayout(top);
}

void CDataReviewWidget::BuildBottomBar(QLayout* layout)
{
    auto* bottom = new QHBoxLayout;
    m_totalLabel = new QLabel(this);
    m_totalLabel->setFixedWidth(280);
    m_selectedLabel = new QLabel(this);
    for (QLabel* counter : {m_totalLabel, m_selectedLabel}) {
        counter->setObjectName("reviewCounter");
        counter->setTextFormat(Qt::RichText);
    }
    m_selectedLabel->setFixedWidth(260);
    m_selectedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tipText = new QLabel(QStringLiteral("深度扫描可以找到更多文件"), this);
    m_tipText->setFixedHeight(30);
    m_tipText->setObjectName("exprtPathTitleTipsLabel");
    m_tipText->hide();
    m_diskButton = new QPushButton(QStringLiteral("物理磁盘"), this);
    m_diskButton->setFixedSize(120, 36);
    m_diskButton->setObjectName("commonBtn");
    m_diskButton->hide();
    m_tipIcon = new QLabel(this);
    m_tipIcon->setPixmap(QPixmap(ShellResourcePath("/Resources/deep_scan_icon_tips.png")));
    m_tipIcon->hide();
    m_recoverButton = new QPushButton(QStringLiteral("恢复"), this);
    m_recoverButton->setFixedSize(120, 36);
    m_recoverButton->setObjectName("commonBtn");
    m_recoverButton->setEnabled(false);
    bottom->addWidget(m_totalLabel);
    bottom->addStretch();
    bottom->addWidget(m_tipIcon);
    bottom->addSpacing(6);
    bottom->addWidget(m_tipText);
    bottom->addSpacing(6);
    bottom->addWidget(m_diskButton);
    bottom->addStretch();
    bottom->addWidget(m_selectedLabel);
    bottom->addWidget(m_recoverButton);
    static_cast<QBoxLayout*>(layout)->addLayout(bottom);
}

// Passes every native event on unchanged.
bool CDataReviewWidget::nativeEventFilter(const QByteArray&, void*, long*) { return false; }

void CDataReviewWidget::RenewOfflineConnection()
{
    // Disconnecting first keeps a single connection however often this runs.
    // BlockingQueuedConnection makes the emitting thread wait until slotDeviceOffline has run on
    // this object's thread, so the signal must come from another thread.
    disconnect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline);
    connect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline,
            Qt::BlockingQueuedConnection);
}

unsigned int CDataReviewWidget::DriveOfflineCallBack()
{
    // The guard's answer for the recovery kind is returned as is.
    return CDeviceOfflineGuard::Instance().Ask(CDeviceOfflineGuard::KindRecovery);
}

void CDataReviewWidget::Initialize(int scanType, unsigned long long, unsigned long long, QTreeItemModelEx* pathTree,
                                   QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree, int scene, bool,
                                   int mediaFlag, QString driveName)
{
    Log4zFormat(kLog4zDebug, "results page initialize start");
    m_scene = scene;
    m_pathTree = pathTree;
    m_fileTypeTree = fileTypeTree;
    m_deletedTree = deletedTree;
    m_scanType = scanType;
    m_driveName = driveName;
    // A missing path tree counts as an empty result.
    const bool noFile = !pathTree || pathTree->GetFileItems() == 0;
    // Every scan type other than deep, lost partition and whole-disk rescan shows the deep-scan
    // tip and, with no files, steps on to a deep scan by itself.
    if (scanType != kScanDeep && scanType != kScanLostPartition && scanType != kScanWholeDiskRescan) {
        m_tipIcon->show();
        m_tipText->show();
        if (noFile) m_automaticStep = kStepDeepScan;
    }
    // A deep scan with media flag 1 also offers the physical-disk button and, with no files, steps
    // on to a whole-disk scan; other deep scans take no step.
    if (scanType == kScanDeep && mediaFlag == 1) {
        m_tipIcon->show();
        m_tipText->show();
        m_diskButton->show();
        if (noFile) m_automaticStep = kStepDiskScan;
    }
    m_searchView->SetData(pathTree, fileTypeTree, deletedTree);
    m_searchView->hide();
    m_browser->SetData(pathTree, fileTypeTree, deletedTree);
    m_defaultTree = true;
    // Kept so that cancelling a search rebuilds the browser with the same settings.
    m_deep = scanType == kScanDeep;
    m_browser->Initialize(m_defaultTree, m_deep);
    m_browser->show();
    m_browser->selectedFirst();

    m_reminderTimer = new QTimer(this);
    m_reminderTimer->setObjectName(QStringLiteral("dataReviewReminderTimer"));
    m_reminderTimer->setSingleShot(true);
    // Found files, or no step chosen, lead to the reminder after 500 ms; an empty result with a
    // step moves on after 100 ms. Example: a quick scan with no files sets kStepDeepScan and so
    // connects slotNotFilesReminderTimeout.
    if (m_automaticStep == -1 || !noFile) {
        m_reminderTimer->setInterval(500);
        connect(m_reminderTimer, &QTimer::timeout, this, &CDataReviewWidget::slotEndReminderTimeout);
    } else {
        m_reminderTimer->setInterval(100);
        connect(m_reminderTimer, &QTimer::timeout, this, &CDataReviewWidget::slotNotFilesReminderTimeout);
    }
    m_reminderTimer->start();
    update();
    Log4zFormat(kLog4zDebug, "results page initialize end");
}

void CDataReviewWidget::Uninitialize()
{
    m_browser->Uninitialize(true);
    m_searchView->Uninitialize();
}

// Meaningful after InnerToDeepScan: m_reuse says whether a saved record is to be loaded, and
// m_recordPath where it lies.
void CDataReviewWidget::GetLoadDataResult(bool& reuse, QString& recordPath) const
{
    reuse = m_reuse;
    recordPath = m_recordPath;
}

// True only when the user closed the reuse question without answering.
bool CDataReviewWidget::SetDataScanResult() { return InnerToDeepScan(); }

void CDataReviewWidget::ShowReminder(const QString& title, const QString& text)
{
    // The page's child, deleted on close: a page that goes while the reminder
    // is open takes it along, which ends its loop, rather than leaving a
    // dialog on this stack that the page's end deletes a second time.
    auto* dialog = new CMessageDialog(this, MESSAGE_TYPE_HINT, title, text, QString(), QString(), false);
    dialog->SetCancelButtonVisible(false);
    dialog->exec();
}

std::optional<CDataReviewWidget::tagReminder> CDataReviewWidget::EndReminder(int scanType, eScanEnd end,
                                                                             bool finishAllowed)
{
    // A stopped scan always gets its reminder, whatever the setting.
    switch (end) {
    case eScanEnd::Stopped:
        return tagReminder{QStringLiteral("扫描已停止！"),
                           QStringLiteral("扫描已被停止，结果并不完整，您可在页面中查找已扫描出的文件数据。")};
    // The scanning page told these in a box of its own, with their cause:
    // one event, one box.
    case eScanEnd::SourceLost:
    case eScanEnd::NothingLoaded: return std::nullopt;
    case eScanEnd::Complete: break;
    }
    if (scanType == kScanDeep)
        return tagReminder{QStringLiteral("扫描完成！"),
                           QStringLiteral("数据扫描已完成，您可在页面中查找需要恢复的文件数据。")};
    // Only the deep-scan reminder ignores the finish-dialog setting.
    if (!finishAllowed) return std::nullopt;
    // A found partition was scanned as a whole: the quick scan's advice does not fit it.
    return tagReminder{
        QStringLiteral("扫描完成！"),
        scanType == kScanLostPartition
            ? QStringLiteral("丢失分区扫描已完成，您可在页面中查找该分区中需要恢复的文件数据。")
            : QStringLiteral("若快速扫描没有需要的文件，可进入深度恢复模式，深度扫描可能需要等待较长时间。")};
}

void CDataReviewWidget::slotEndReminderTimeout()
{
    m_reminderTimer->stop();
    const CAppServerGlobalSetting* settings = CAppServerGlobalSetting::GetInstance();
    const std::optional<tagReminder> reminder =
        EndReminder(m_scanType, m_scanEnd, settings && settings->m_bScanFinishDialog);
    if (reminder) ShowReminder(reminder->title, reminder->text);
}

void CDataReviewWidget::slotNotFilesReminderTimeout()
{
    m_reminderTimer->stop();
    if (m_automaticStep == kStepDiskScan) {
        LeaveForScan(kDataReviewDiskScan);
    } else if (m_automaticStep == kStepDeepScan) {
        // InnerToDeepScan returns true only when the reuse question was closed; the page then asks
        // to be shown instead of leaving for the scan.
        if (InnerToDeepScan())
            emit signalDataReviewReturn(kDataReviewStay);
        else
            LeaveForScan(kDataReviewDeepScan);
    }
}

void CDataReviewWidget::UserActed()
{
    // A user action cancels the pending reminder or automatic step, unless LeavesByItself() is
    // true.
    if (m_reminderTimer && !LeavesByItself()) m_reminderTimer->stop();
}

void CDataReviewWidget::LeaveForScan(int code)
{
    // The listing is only asked to stop: the views wait for its end as they go.
    m_browser->AskLoadStop();
    m_searchView->AskSearchStop();
    emit signalDataReviewReturn(code);
}

bool CDataReviewWidget::InnerToDeepScan()
{
    QString fileName;
    bool unnamed = false;
    // With no fitting record, or none found for this drive, there is no question and no reuse, and
    // false lets the caller go on to a fresh scan.
    if (!m_recordFit || !QueryScanResult(m_driveName, m_recordFit, fileName, unnamed)) return false;
    const int result = AskReuseRecord(this, unnamed);
    if (result == CMessageDialog::ResultClosed) return true;
    // Any answer other than closed or OK means a fresh scan; both results are read back through
    // GetLoadDataResult.
    m_reuse = result == CMessageDialog::ResultOk;
    if (m_reuse) m_recordPath = GetScanRecordPath() + fileName;
    return false;
}

void CDataReviewWidget::slotToDiskScanPage(bool) { LeaveForScan(kDataReviewDiskScan); }

bool CDataReviewWidget::SearchShown() const { return !m_searchView->isHidden(); }

void CDataReviewWidget::slotReturnHomePage(bool)
{
    // While a search is shown, back only cancels it and returns to the browser.
    if (SearchShown()) {
        slotSearchActionCancel(false);
        update();
        return;
    }
    if (m_browser->isHidden()) return;
    // Without a saved record there is no storage location to open. Continue
    // stays rightmost either way, so a habitual click never opens the folder.
    CMessageDialog dialog(this, MESSAGE_TYPE_WARNING, QStringLiteral("返回上一步"), QString(),
                          QStringLiteral("继续返回"), m_savedRecord ? QStringLiteral("打开存放位置") : QString(), true);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.SetCancelButtonFixedSize(100, 24);
    dialog.SetCancelButtonVisible(m_savedRecord);
    const int result = dialog.exec();
    // The second button exists only when a record was saved, so ResultCancel opens the folder only
    // then. OK releases the browser and returns to home or the wizard, by the scene the page was
    // built for; any other result stays.
    if (result == CMessageDialog::ResultCancel && m_savedRecord) {
        // As the invoking user, never as administrator.
        urlopen::CUrlOpener().Open(QUrl::fromLocalFile(GetScanRecordPath()).toEncoded().toStdString());
    } else if (result == CMessageDialog::ResultOk) {
        m_browser->Uninitialize(false);
        emit signalDataReviewReturn(m_scene == kSceneHome ? kDataReviewHome : kDataReviewWizard);
    }
}

void CDataReviewWidget::slotCheckStateChange(ULONGLONG files, ULONGLONG size, ULONGLONG checkedFiles,
                                             ULONGLONG checkedSize, ULONGLONG checkedItems)
{
    // Built once: both placeholders are wrapped in accent markup, and the selected form puts the
    // size in full-width parentheses. Example: 3 files of 2048 bytes put 3 in %1 and the converted
    // size in %2.
    static const QString kTotalFormat = QStringLiteral("共%1个文件，大小%2")
                                            .arg(Accented(QStringLiteral("%1"), eTextAccent::Figure),
                                                 Accented(QStringLiteral("%2"), eTextAccent::Figure));
    static const QString kSelectedFormat = QString(kTotalFormat).replace("%2", QStringLiteral("（%2）"));
    m_totalLabel->setText(files != 0 ? CounterText(kTotalFormat, files, size) : QString());
    // Checked items may be folders only; the selected counter then shows zero files while the
    // recover button stays disabled.
    m_selectedLabel->setText(checkedItems != 0 ? CounterText(kSelectedFormat, checkedFiles, checkedSize) : QString());
    m_recoverButton->setEnabled(checkedFiles != 0);
    if (checkedItems != 0) UserActed();
    update();
}

void CDataReviewWidget::slotSearchEditTextChanged(const QString& text)
{
    m_searchEdit->setFixedWidth(text.isEmpty() ? kEditWide : kEditNarrow);
    m_clearSearchButton->setVisible(!text.isEmpty());
}

void CDataReviewWidget::slotSearchEnterClick()
{
    // Enter on an empty box does nothing.
    if (!m_searchEdit->text().isEmpty()) slotSearchActionClick(false);
}

void CDataReviewWidget::slotSearchLineEditClick()
{
    // One popup at a time and none while a search runs; any other click only resets the
    // placeholder.
    if (!m_searchPopup && !m_searchRunning) {
        m_searchPopup = new CSearchSettingWidget(this);
        connect(m_searchPopup, &CSearchSettingWidget::signalSearchSettingReturn, this,
                &CDataReviewWidget::slotSearchSettingReturn);
        const QRect button(m_searchButton->mapToGlobal(QPoint(0, 0)), m_searchButton->size());
        const QRect shown(window()->mapToGlobal(QPoint(0, 0)), window()->size());
        m_searchPopup->move(SearchPopupPosition(button, m_searchPopup->size(), shown));
        // Only a size search hands the box's current text to the popup.
        m_searchPopup->Initialize(m_searchKind, m_searchKind == kSearchKindSize ? m_searchEdit->text() : QString());
        m_searchEdit->setPlaceholderText(GetSearchPlaceholderText(m_searchKind));
        m_searchEdit->update();
        SetBoxReadOnlyForKind();
        m_searchPopup->show();
        activateWindow();
    }
    m_searchEdit->ResetPlaceholderText(QString());
}

void CDataReviewWidget::SetBoxReadOnlyForKind()
{
    // Size and time kinds are read-only, because their text comes from the popup's return in
    // slotSearchSettingReturn.
    m_searchEdit->setReadOnly(m_searchKind == kSearchKindSize || m_searchKind == kSearchKindTime);
}

void CDataReviewWidget::slotSearchSettingReturn(const QString& text, int kind, bool kindChanged, bool run)
{
    if (kind == kSearchKindClosed) {
        if (m_searchPopup) {
            m_searchPopup->AddSearchHistory(m_searchEdit->text().trimmed());
            // This slot runs inside the popup's own signal: it goes once the signal has returned.
            m_searchPopup->close();
        }
        m_searchEdit->update();
        return;
    }
    // Each kind keeps its own text: switching saves the box's text under the old kind and restores
    // what the new kind last held.
    if (kindChanged && IsSearchKind(m_searchKind) && IsSearchKind(kind)) {
        m_kindTexts[m_searchKind] = m_searchEdit->text();
        m_searchEdit->setText(m_kindTexts[kind]);
    }
    m_searchKind = kind;
    SetBoxReadOnlyForKind();
    if (kindChanged) {
        m_searchEdit->setPlaceholderText(text);
        // The press on the popup's tab took the keyboard: what the user types next is for the box.
        if (!m_searchEdit->isReadOnly()) {
            activateWindow();
            m_searchEdit->setFocus(Qt::OtherFocusReason);
        }
    } else {
        m_searchEdit->ResetPlaceholderText(QString());
        m_searchEdit->setText(text);
        if (run) slotSearchActionClick(false);
    }
    m_searchEdit->update();
}

void CDataReviewWidget::InnerCloseSearchDialog()
{
    if (!m_searchPopup) return;
    m_searchPopup->AddSearchHistory(m_searchEdit->text().trimmed());
    // With no search shown, closing the popup resets the kind, every kept text and the
    // placeholder; a shown search keeps what was searched.
    if (!SearchShown()) {
        m_searchKind = kSearchKindName;
        for (QString& kept : m_kindTexts) kept.clear();
        m_searchEdit->clear();
        m_searchEdit->setPlaceholderText(QString::fromUtf8(kInitialPlaceholder));
    }
    // Delete-on-close releases it with deleteLater(): this may run inside its signal.
    m_searchPopup->close();
}

void CDataReviewWidget::ShowSearchView()
{
    // Releases the previous search and hides and releases the browser; the caller then initializes
    // and shows the search list.
    m_searchView->Uninitialize();
    m_browser->hide();
    m_browser->Uninitialize(false);
}

void CDataReviewWidget::slotSearchActionClick(bool)
{
    // No second search starts until slotSearchFinish clears the flag.
    if (m_searchRunning) return;
    UserActed();
    m_filterSearch = false;
    const QString text = m_searchEdit->text().trimmed();
    if (!text.isEmpty()) {
        ShowSearchView();
        m_searchView->Initialize(text, m_searchKind);
        m_searchView->show();
        m_browser->UpdateCounterInfo();
        // The box, search and filter stay locked until slotSearchFinish.
        m_searchEdit->setReadOnly(true);
        m_searchButton->setEnabled(false);
        m_filterButton->setEnabled(false);
        m_searchRunning = true;
        update();
    }
    // The popup closes even when the text was empty and nothing ran.
    InnerCloseSearchDialog();
}

void CDataReviewWidget::slotFilterSearch(bool)
{
    if (m_searchRunning) return;
    UserActed();
    // Registered so the dialog's filter signal can carry the record over queued connections.
    qRegisterMetaType<FINDFILES_ATTRIBOTE_PARA>("FINDFILES_ATTRIBOTE_PARA");
    // The dialog deletes itself when closed: nothing touches it after exec().
    QPointer<CFilterSearchDialog> dialog = new CFilterSearchDialog(m_filter, this);
    connect(dialog, &CFilterSearchDialog::signalStartFilterSearch, this, &CDataReviewWidget::slotStartFilterSearch);
    dialog->exec();
}

void CDataReviewWidget::slotStartFilterSearch(FINDFILES_ATTRIBOTE_PARA record, bool start)
{
    if (!start) return;
    m_filterSearch = true;
    m_filter = record;
    ShowSearchView();
    m_searchView->Initialize(ToFindFilesParaNew(m_filter));
    m_searchView->show();
    m_browser->UpdateCounterInfo();
    // A filter search disables the box instead of making it read-only; slotSearchFinish re-enables
    // only the filter button, so the box and search button stay disabled until cancel.
    m_searchEdit->setEnabled(false);
    m_filterButton->setEnabled(true);
    m_searchButton->setEnabled(false);
    m_searchRunning = true;
    update();
}

void CDataReviewWidget::slotSearchFinish(bool)
{
    SetBoxReadOnlyForKind();
    if (m_filterSearch) {
        m_filterButton->setEnabled(true);
    } else {
        m_searchButton->setEnabled(true);
        m_searchEdit->setEnabled(true);
    }
    m_searchRunning = false;
}

void CDataReviewWidget::slotSearchActionCancel(bool)
{
    m_searchView->hide();
    m_searchView->Uninitialize();
    // The browser is rebuilt with the tree and deep settings kept from Initialize.
    m_browser->Initialize(m_defaultTree, m_deep);
    m_browser->show();
    m_searchEdit->clear();
    m_searchEdit->setReadOnly(false);
    m_searchEdit->setPlaceholderText(QString::fromUtf8(kCancelledPlaceholder));
    m_browser->UpdateCounterInfo();
    m_filterButton->setEnabled(true);
    m_searchEdit->setEnabled(true);
    m_searchRunning = false;
    InnerCloseSearchDialog();
    m_searchKind = kSearchKindName;
    m_searchButton->setEnabled(true);
    // The filter returns to defaults except its unit, which carries over to the next filter
    // dialog.
    const QString unit = m_filter.unit;
    m_filter = FINDFILES_ATTRIBOTE_PARA();
    m_filter.unit = unit;
    update();
}

tagExportSelection CDataReviewWidget::CurrentSelection()
{
    // treeType and list start empty and are filled by whichever view is shown.
    tagExportSelection selection{0, nullptr, m_pathTree, m_fileTypeTree, m_deletedTree, SearchShown()};
    if (selection.fromSearchList)
        m_searchView->GetData(selection.treeType, selection.list);
    else
        m_browser->GetData(selection.treeType, selection.list);
    return selection;
}

void CDataReviewWidget::slotPreviewFile(const QModelIndex& index)
{
    if (!index.isValid() || !index.model()) return;
    UserActed();
    const tagExportSelection selection = CurrentSelection();
    QListModelCommon* list = selection.list;
    const int row = index.row();
    tagSTD_FILEINFO info{};
    if (!EngineLink::ReadRowFile(row, selection, info)) {
        Log4zFormat(kLog4zDebug, "preview: row %d has no file record", row);
        return;
    }
    // A row that is not a file, such as a folder, is opened in the browser's tree instead of
    // previewed.
    if (!list->IsFileRow(row)) {
        if (QStandardItem* node = EngineLink::TreeNodeOfRow(row, selection))
            m_browser->slotTreeDelegateShowItem(node->index());
        return;
    }
    const QString title =
        list->index(row, kResultColumnPath).data(QListModelCommon::kRolePath).toString() + QString::fromUtf8(info.name);
    auto* preview = new CFilePreviewDialog(this, title, row, info.size, selection);
    // Only the recover result goes on; copy or closing ends here.
    if (preview->exec() != kPreviewRecover) return;
    EngineLink::InitPreview(row, selection);
    InnerExport(&info, title);
}

void CDataReviewWidget::slotExportBtnClicked(bool)
{
    UserActed();
    // The guard and the blocking connection are set up again before the drive check; an offline
    // drive ends here without a dialog.
    CDeviceOfflineGuard::Instance().Install(CDeviceOfflineGuard::KindRecovery);
    RenewOfflineConnection();
    if (!EngineLink::DriveOnline(m_pathTree)) return;
    InnerExport(nullptr, QString());
}

void CDataReviewWidget::InnerExport(tagSTD_FILEINFO* record, const QString& name)
{
    // The offline connection is renewed once more after the export dialog has run.
    InnerRecovery(record, name, false);
    RenewOfflineConnection();
}

void CDataReviewWidget::InnerRecovery(tagSTD_FILEINFO* record, const QString& name, bool)
{
    const tagExportSelection s = CurrentSelection();
    auto* dialog = new CExportFileDialog(this);
    // A record from the preview exports that one file; otherwise the checked count and size come
    // from whichever view is shown, with the count narrowed to unsigned int for the dialog.
    if (record) {
        dialog->Initialize(s, record, name);
    } else {
        unsigned long long count = 0, size = 0;
        if (s.fromSearchList)
            m_searchView->GetSelectFileInfo(count, size);
        else
            m_browser->GetSelectFileInfo(count, size);
        dialog->Initialize(s, size, static_cast<unsigned int>(count));
    }
    dialog->exec();
}
