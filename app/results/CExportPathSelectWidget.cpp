/*
 * Checks the folder that will receive recovered files each time it is typed or browsed, and sets
 * the page's labels and confirm button from the result. slotSelectPathEditChange first asks
 * CExportDestination whether the path can take files at all. It then asks the engine whether the
 * path lies on the scanned drive or on an NTFS volume, and picks one status that InnerChangeStatus
 * renders. m_status, m_sameDrive and m_currentPath carry that verdict to slotExportBtnClicked,
 * which refuses a same-drive path with a dialog or else stores the path and emits it. m_selection,
 * set by Initialize, is what the engine compares the destination against.
 */
#include "CExportPathSelectWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "CMessageDialog.h"
#include "CUserSetting.h"
#include "EngineResultCalls.h"
#include "ExportTexts.h"
#include "FolderChooser.h"
#include "ShellWidgetSupport.h"
#include "VelmoraBasedString.h"
#include "vessgrid/vessgrid.h"

namespace {

// The facade's kind of a volume on NTFS, which this system cannot write.
constexpr long long kKindNtfs = 0;

// Shared by the empty-path and scanned-drive statuses.
QString NoPlaceText()
{
    return QStringLiteral(
        "未找到符合文件保存的位置，请准备外置存储设备进行保存。\n"
        "(注：恢复文件不能保存在原丢失分区，这样会导致数据二次破坏）");
}

// Takes its argument by value, so replace works on a copy: "C:\out\x" becomes "C:/out/x", the form
// every comparison with m_currentPath uses.
QString Slashes(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

}  // namespace

CExportPathSelectWidget::CExportPathSelectWidget(QWidget* parent) : QWidget(parent) { BuildLayout(); }

void CExportPathSelectWidget::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    m_titleLabel = new QLabel(QStringLiteral("保存恢复的数据到以下路径："), this);
    m_titleLabel->setObjectName(QStringLiteral("exportPathTitleLabel"));
    layout->addWidget(m_titleLabel);

    auto* pathRow = new QHBoxLayout();
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("exportPathEdit"));
    m_browseButton = new QPushButton(QStringLiteral("保存到..."), this);
    m_browseButton->setObjectName(QStringLiteral("exportBrowseButton"));
    pathRow->addWidget(m_pathEdit, 1);
    pathRow->addWidget(m_browseButton);
    layout->addLayout(pathRow);

    auto* errorRow = new QHBoxLayout();
    m_cautionLabel = new QLabel(this);
    m_cautionLabel->setObjectName(QStringLiteral("exportCautionLabel"));
    m_cautionLabel->setPixmap(QPixmap(ShellResourcePath("/Resources/common_icon_caution2.png")));
    m_cautionLabel->setAlignment(Qt::AlignTop);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("exportErrorLabel"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    errorRow->addWidget(m_cautionLabel, 0, Qt::AlignTop);
    errorRow->addWidget(m_errorLabel, 1);
    layout->addLayout(errorRow);

    m_neededLabel = new QLabel(this);
    m_neededLabel->setObjectName(QStringLiteral("exportNeededLabel"));
    m_neededLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_neededLabel);
    layout->addStretch();

    auto* bottomRow = new QHBoxLayout();
    m_confirmButton = new QPushButton(QStringLiteral("确定"), this);
    m_confirmButton->setObjectName(QStringLiteral("exportConfirmButton"));
    bottomRow->addStretch();
    bottomRow->addWidget(m_confirmButton);
    layout->addLayout(bottomRow);

    connect(m_pathEdit, &QLineEdit::textChanged, this, &CExportPathSelectWidget::slotSelectPathEditChange);
    connect(m_browseButton, &QPushButton::clicked, this, &CExportPathSelectWidget::slotSelectPathBtnClicked);
    connect(m_confirmButton, &QPushButton::clicked, this, &CExportPathSelectWidget::slotExportBtnClicked);
}

void CExportPathSelectWidget::Initialize(int treeType, QListModelCommon* list, QTreeItemModelEx* pathTree,
                                         QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree,
                                         unsigned long long neededBytes, bool fromSearchList)
{
    Initialize(tagExportSelection{treeType, list, pathTree, fileTypeTree, deletedTree, fromSearchList}, neededBytes);
}

void CExportPathSelectWidget::Initialize(const tagExportSelection& selection, unsigned long long neededBytes)
{
    m_selection = selection;
    m_neededBytes = neededBytes;
    const CUserSetting* settings = CUserSetting::GetUserSetting();
    // A missing settings object counts as no remembered path.
    const QString remembered = settings ? QString::fromStdWString(settings->GetOutputPath()) : QString();
    // A non-empty remembered path is checked through the textChanged connection; with none, the
    // current text is checked directly so the page gets a status at once.
    if (!remembered.isEmpty())
        m_pathEdit->setText(remembered);
    else
        slotSelectPathEditChange(m_pathEdit->text());
}

int CExportPathSelectWidget::SourceLostStatus()
{
    return EngineLink::ScannedSourceSilent() ? kStatusSourceSilent : kStatusSourceGone;
}

int CExportPathSelectWidget::InnerIsSrcSameAsDest(const QString& path)
{
    // -1 matches no kind constant, so if the facade leaves it untouched the NTFS flag ends up
    // false.
    long long kind = -1;
    int same = 0;
    // Kept in a local so that data() stays valid for the whole call.
    QByteArray utf8 = path.toUtf8();
    EngineLink::CompareSavePath(utf8.data(), &m_selection, same, kind);
    // The NTFS flag is refreshed as a side effect of every comparison.
    m_ntfs = kind == kKindNtfs;
    return same;
}

void CExportPathSelectWidget::slotSelectPathEditChange(const QString& text)
{
    m_currentPath = text;
    // An empty path never reaches the disk checks below.
    if (m_currentPath.isEmpty()) {
        // A source found gone is said at once, before any folder is typed;
        // asked without a read, so the dialog opens whatever the disk does.
        InnerChangeStatus(!EngineLink::ScannedSourceKnownGone() ? kStatusEmpty : SourceLostStatus());
        return;
    }
    // Normalised before any check, so the checks, the stored setting and the emitted signal all
    // see forward slashes.
    m_currentPath = Slashes(m_currentPath);
    // Cleared first so a path refused below keeps no same-drive or NTFS verdict left over from the
    // path typed before it.
    m_sameDrive = 0;
    m_ntfs = false;
    // Judged as the recovery judges it, with the rights its files are made
    // with (missing folders below a writable one are made then), every look
    // at the path on a thread of its own: one that does not answer (a mount
    // whose daemon stopped, a link into one) is looked at no further.
    const eDestinationProblem problem = CExportDestination(m_currentPath.toStdString()).Problem();
    // Other problems do not return here: they are kept as text and lose to the same-drive and NTFS
    // verdicts in the choice below.
    m_unusable = problem == eDestinationProblem::None ? QString() : DestinationProblemText(problem);
    // A path that is not a full one names no drive to compare: it is refused
    // for what it is, not taken for the scanned drive.
    if (problem == eDestinationProblem::NoAnswer) LogSilentDestination();
    if (problem == eDestinationProblem::NotFullPath || problem == eDestinationProblem::NoAnswer) {
        InnerChangeStatus(kStatusUnusable);
        return;
    }
    // Once a folder answers, the next silent one is logged again.
    m_silentLogged = false;
    m_sameDrive = InnerIsSrcSameAsDest(m_currentPath);
    // Precedence runs source lost, NTFS, scanned drive, unusable, usable; for example, an
    // unwritable folder on the scanned drive shows as the scanned drive, not as unusable.
    InnerChangeStatus(EngineLink::IsSourceGoneAnswer(m_sameDrive) ? SourceLostStatus()
                      : m_ntfs                                    ? kStatusNtfs
                      : m_sameDrive != 0                          ? kStatusScannedDrive
                      : !m_unusable.isEmpty()                     ? kStatusUnusable
                                                                  : kStatusUsable);
}

void CExportPathSelectWidget::LogSilentDestination()
{
    // Each key typed names another folder on the same silent mount.
    if (m_silentLogged) return;
    // Set before writing, so each later keystroke on the same silent mount is skipped until a
    // folder answers.
    m_silentLogged = true;
    const std::string line = "the destination folder " + m_currentPath.toStdString() +
                             " does not answer (its disk or mount stopped): nothing can be recovered into it";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

void CExportPathSelectWidget::InnerChangeStatus(int status)
{
    m_status = status;
    // Every status except Usable shows the caution icon and the error text; Usable shows only the
    // needed-space line.
    const bool usable = status == kStatusUsable;
    m_cautionLabel->setVisible(!usable);
    m_errorLabel->setVisible(!usable);
    m_neededLabel->setVisible(usable);
    switch (status) {
    case kStatusEmpty:
    case kStatusScannedDrive:
        m_errorLabel->setText(NoPlaceText());
        m_errorLabel->setFixedHeight(30);
        // Empty disables confirm, while the scanned drive leaves it enabled so that a click
        // reaches the explaining dialog in slotExportBtnClicked.
        m_confirmButton->setEnabled(status == kStatusScannedDrive);
        break;
    case kStatusSourceGone:
        m_errorLabel->setText(QStringLiteral("扫描源已丢失：源磁盘已断开连接或已被更换，无法恢复文件。"));
        m_errorLabel->setFixedHeight(14);
        m_confirmButton->setEnabled(false);
        break;
    case kStatusSourceSilent:
        m_errorLabel->setText(
            QStringLiteral("源磁盘已停止响应，暂时无法恢复文件。请检查磁盘连接，待其恢复响应后点击确定重试。"));
        m_errorLabel->setFixedHeight(30);
        // Left enabled so a click can ask the silent disk again.
        m_confirmButton->setEnabled(true);
        break;
    case kStatusNtfs:
        m_errorLabel->setText(QStringLiteral("MacOS不支持写入NTFS分区，请重新选择！"));
        m_errorLabel->setFixedHeight(14);
        m_confirmButton->setEnabled(false);
        break;
    case kStatusUnusable:
        m_errorLabel->setText(m_unusable + QStringLiteral("，请重新选择！"));
        m_errorLabel->setFixedHeight(14);
        m_confirmButton->setEnabled(false);
        break;
    // Reached by kStatusUsable and by any status without its own case: either one shows the needed
    // space and enables confirm.
    default: {
        const std::string size = VelmoraBased::convert_file_size(static_cast<long long>(m_neededBytes));
        m_neededLabel->setText(QStringLiteral("所需空间：%1").arg(QString::fromStdString(size)));
        m_confirmButton->setEnabled(true);
        break;
    }
    }
    update();
}

void CExportPathSelectWidget::slotSelectPathBtnClicked(bool)
{
    // The dialog opens at the current path; a cancelled choice returns empty and changes nothing.
    const QString chosen = ChooseFolder(this, QStringLiteral("自定义存储位置"), m_currentPath);
    if (chosen.isEmpty()) return;
    const QString path = Slashes(chosen);
    // Only a different path is set, and the textChanged connection then runs the check.
    if (path != m_currentPath) m_pathEdit->setText(path);
}

void CExportPathSelectWidget::slotExportBtnClicked(bool)
{
    // A disk that stopped answering is asked again; it is used if it answers.
    if (m_status == kStatusSourceSilent) {
        // The same path is checked again; any result other than Usable has already updated the
        // labels, so the click ends there.
        slotSelectPathEditChange(m_currentPath);
        if (m_status != kStatusUsable) return;
    }
    // Non-zero covers both the scanned drive and a folder the engine cannot tell apart from it.
    if (m_sameDrive != 0) {
        // A folder that cannot be told apart from the scanned drive is
        // refused as firmly, but said as what it is.
        const QString text =
            EngineLink::IsCannotTellAnswer(m_sameDrive)
                ? QStringLiteral(
                      "无法确定文件保存位置是否位于原数据丢失分区，为避免数据的二次破坏，"
                      "请选择其他位置进行保存，或者选择外置存储设备。")
                : QStringLiteral(
                      "文件保存位置选择为原数据丢失分区，会导致数据的二次破坏，我们建议您选择其他位置进行保存，"
                      "或者选择外置存储设备。");
        auto* box = new CMessageDialog(this, MESSAGE_TYPE_CAUTION, QStringLiteral("位置选择错误！"), text,
                                       QStringLiteral("确认"), QString(), false);
        // A single-button dialog; exec blocks until it is closed, and the path is neither stored
        // nor emitted.
        box->SetCancelButtonText(QString());
        box->SetCancelButtonVisible(false);
        box->exec();
        return;
    }
    CUserSetting* settings = CUserSetting::GetUserSetting();
    // Stored so the next Initialize fills the edit with this path.
    if (settings) settings->SetOutputPath(m_currentPath.toStdWString());
    emit signalExportBtnClicked(m_currentPath);
}
