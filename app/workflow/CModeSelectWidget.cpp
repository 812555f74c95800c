/*
 * Builds the home page from six built-in tile descriptions. Where a remote text of the same mode
 * exists, its escaped title and description replace the tile's own. The tiles are laid out in two
 * rows of three, above a bottom row with the version and the machine identifier. Presses that
 * reach the page go through its own event filter, which finds the tile under the cursor, records
 * that tile's index as the selection and reports the tile code. GetRecoveryMode turns the recorded
 * index back into a mode, and later remote texts reach existing tiles through
 * slotUpdateModeItemText.
 */
#include "CModeSelectWidget.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "CAppServerGlobalSetting.h"
#include "CAppSetting.h"
#include "CHyperlinkLabel.h"
#include "CModeItemWidget.h"
#include "IQuillon.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

namespace {

// From the log server's checked load of the telemetry library; empty while
// that library is not loaded.
const char* MachineId()
{
    IQuillon* quillon = GetQuillon();
    const char* mid = quillon != nullptr ? quillon->GetMid() : nullptr;
    // A null GetQuillon and a null identifier both yield an empty string, so the label always gets
    // text.
    return mid != nullptr ? mid : "";
}

constexpr int kTileCount = 6;
constexpr int kTilesPerRow = 3;

// The built-in tiles in mode order; "#" breaks a description's line.
const ModeItemInfo kBuiltInTiles[kTileCount] = {
    {0, "误删文件/视频恢复", "/Resources/shouye_icon_accident_n.png",
     "精准快速恢复被删除的文件或视#频；还原编辑前的文件内容"},
    {1, "误格式化恢复", "/Resources/shouye_icon_formatting_n.png",
     "深度检测格式化前的分区数据；支持#恢复文件异常、乱码等磁盘异常情况"},
    {2, "U 盘/内存卡恢复", "/Resources/shouye_icon_card_n.png", "支持U 盘、移动硬盘、手机SD卡等#格式化或异常恢复"},
    {3, "误清空回收站恢复", "/Resources/shouye_icon_bin_n.png",
     "快速精准恢复回收站被清空文件；支持#恢复回收站自动更名文件"},
    {4, "磁盘分区丢失恢复", "/Resources/shouye_icon_partition_n.png", "支持恢复分区丢失等分区异常情况"},
    {5, "深度恢复", "/Resources/shouye_icon_deepscan_n.png", "全面深度扫描分区或磁盘，最大程度#地找回丢失文件"},
};

const char kVersionFormat[] =
    "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#666666;'>当前版本：%1";

std::vector<ModeItemInfo> FinishedRemoteTexts()
{
    CAppServerGlobalSetting* setting = CAppServerGlobalSetting::GetInstance();
    // When the setting is absent or its query is still running, there are no remote texts and
    // every tile keeps its built-in text.
    if (setting == nullptr || !setting->NetwrokQueryIsComplete()) return {};
    return setting->ModeItems();
}

// Remote texts reach the tiles' rich-text labels as text: markup is escaped.
// Escaping leaves every "#" in place, so each part of a description is
// escaped before it is wrapped.
std::string EscapedRemoteText(const std::string& text)
{
    // Example: "a<b>#c" becomes "a&lt;b&gt;#c"; the "#" stays for StrToHtml to split on.
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

}  // namespace

// Both constructors build the same page; they differ only in where the remote texts come from.
CModeSelectWidget::CModeSelectWidget(QWidget* parent) : CModeSelectWidget(parent, FinishedRemoteTexts()) {}

CModeSelectWidget::CModeSelectWidget(QWidget* parent, std::vector<ModeItemInfo> remoteTexts)
    : CRecoveryBaseWidget(parent, false, false, true, 46), m_remoteTexts(std::move(remoteTexts))
{
    // Presses that the tiles and labels leave alone reach the page.
    installEventFilter(this);
    BuildTiles();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 0, 12);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addSpacing(60);
    // kTileCount / kTilesPerRow gives 2 rows. A tile's index is row * 3 + column, so row 1, column
    // 2 is index 5, the last built-in tile.
    for (int row = 0; row < kTileCount / kTilesPerRow; ++row) {
        if (row > 0) layout->addSpacing(14);
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(0);
        tiles->addStretch();
        for (int column = 0; column < kTilesPerRow; ++column) {
            if (column > 0) tiles->addSpacing(8);
            tiles->addWidget(m_items[row * kTilesPerRow + column]);
        }
        tiles->addStretch();
        layout->addLayout(tiles);
    }
    layout->addSpacing(22);
    layout->addStretch();
    layout->addStretch();
    layout->addLayout(BuildBottomRow());
}

void CModeSelectWidget::BuildTiles()
{
    for (const ModeItemInfo& builtIn : kBuiltInTiles) {
        ModeItemInfo info = builtIn;
        info.iconPath = ShellResourcePath(builtIn.iconPath.c_str()).toStdString();
        // GetModeItemInfo reads m_remoteTexts, which the initializer list has already filled
        // before BuildTiles runs.
        const int remote = GetModeItemInfo(builtIn.mode);
        if (remote >= 0) {
            info.title = EscapedRemoteText(m_remoteTexts[remote].title);
            info.content = EscapedRemoteText(m_remoteTexts[remote].content);
        }
        auto* tile = new CModeItemWidget(this, info);
        tile->setFixedSize(260, 185);
        m_items.push_back(tile);
    }
}

QLayout* CModeSelectWidget::BuildBottomRow()
{
    auto* version = new QLabel(QString(kVersionFormat).arg(CAppSetting::AppVersion()), this);
    version->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_midLabel = new QLabel(QString::fromLatin1(MachineId()), this);
    m_midLabel->setObjectName("pDescriptionContentLabel");
    auto* copyLink = new CHyperlinkLabel(this);
    copyLink->SetLinkText("复制");
    connect(copyLink, &QLabel::linkActivated, this, &CModeSelectWidget::slotCopyMid);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 20, 0, 0);
    row->addWidget(version);
    row->addSpacing(5);
    row->addStretch();
    row->addSpacing(50);
    row->addStretch();
    row->addWidget(m_midLabel);
    row->addWidget(copyLink);
    row->addSpacing(20);
    return row;
}

void CModeSelectWidget::Initialize() { m_selectedItem = -1; }

void CModeSelectWidget::Uninitialize() {}

int CModeSelectWidget::GetRecoveryMode() const
{
    // Any index outside the tiles, including the -1 that Initialize sets, gives kModeNone.
    if (m_selectedItem < 0 || m_selectedItem >= static_cast<int>(m_items.size())) return kModeNone;
    return m_items[m_selectedItem]->GetMode();
}

// No range check is made here; GetRecoveryMode handles an index out of range.
void CModeSelectWidget::SetRecoveryMode(int index) { m_selectedItem = index; }

int CModeSelectWidget::GetModeItemInfo(int mode) const
{
    for (size_t i = 0; i < m_remoteTexts.size(); ++i) {
        if (m_remoteTexts[i].mode == mode) return static_cast<int>(i);
    }
    return -1;
}

bool CModeSelectWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress) return CRecoveryBaseWidget::eventFilter(watched, event);
    // The cursor is mapped into page coordinates and matched against each tile's geometry, which
    // is relative to this page because the page is the tiles' parent.
    const QPoint point = mapFromGlobal(QCursor::pos());
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i]->geometry().contains(point)) continue;
        m_selectedItem = static_cast<int>(i);
        const int mode = m_items[i]->GetMode();
        // Only modes from kModeDeleted through kModeDeep emit. A tile outside that range is still
        // selected but reports nothing.
        if (mode >= kModeDeleted && mode <= kModeDeep) emit signalModeSelectReturn(kModeSelectTile);
        break;
    }
    // Every press is consumed, whether or not it hit a tile, so the base class's filter never sees
    // a press.
    return true;
}

void CModeSelectWidget::slotPhoneRecovery(bool) { emit signalModeSelectReturn(kModeSelectPhone); }

void CModeSelectWidget::slotChangeScene(const QString&) { emit signalModeSelectReturn(kModeSelectWizard); }

void CModeSelectWidget::slotUpdateModeItemText(const std::vector<ModeItemInfo>& remoteTexts)
{
    // An empty list leaves every tile as it is. Otherwise only tiles with a matching mode change,
    // and a mode listed twice updates its tile twice.
    if (remoteTexts.empty()) return;
    for (CModeItemWidget* tile : m_items) {
        for (const ModeItemInfo& entry : remoteTexts) {
            if (entry.mode != tile->GetMode()) continue;
            tile->UpdateItemText(QString::fromStdString(EscapedRemoteText(entry.title)),
                                 QString::fromStdString(EscapedRemoteText(entry.content)));
        }
    }
    update();
}

void CModeSelectWidget::slotCopyMid(const QString&)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Copies the label's current text, which is empty when no identifier was available.
    if (clipboard != nullptr) clipboard->setText(m_midLabel->text());
}
