/*
 * Builds a product tile. The constructor makes the picture, two rich-text labels and two hidden
 * buttons, and wires the action button to download or to the web site by the downloadable flag.
 * Initialize refreshes the installed state and picks which button shows. Both action slots first
 * try OpenWhenInstalled. GetSoftwarePathByGuid returns an empty path, so RefreshInstalled always
 * reports not installed, and a download always ends in the failure message. In this code m_state
 * only ever moves to kDownloadFailed.
 */
#include "CRecommendItemWidget.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "CAppDir.h"
#include "CAppSetting.h"
#include "CMessageDialog.h"
#include "CProgressBarButton.h"
#include "IQuillon.h"
#include "Log4z.h"
#include "VelmoraBasedMd5.h"
#include "WebPage.h"

namespace {

const char kInstallNow[] = "马上安装";

QLabel* RichLabel(QWidget* parent, const char* style, const QString& text)
{
    // The style string is a format whose %1 takes the text.
    auto* label = new QLabel(QString::fromUtf8(style).arg(text), parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

CProgressBarButton* TileButton(QWidget* parent, const QString& text)
{
    auto* button = new CProgressBarButton(parent, text);
    button->setText(text);
    button->setFixedSize(120, 36);
    // Hidden until Initialize chooses which button the tile offers.
    button->hide();
    return button;
}

}  // namespace

CRecommendItemWidget::CRecommendItemWidget(QWidget* parent, const RecommendItemInfo& info)
    : QWidget(parent),
      m_openButton(TileButton(this, QStringLiteral("打开软件"))),
      m_actionButton(TileButton(this, QString::fromUtf8(info.downloadable ? kInstallNow : "打开官网"))),
      m_downloadable(info.downloadable),
      m_productGuid(info.productGuid),
      m_downloadUrl(info.downloadUrl),
      m_homePageUrl(info.homePageUrl)
{
    setFixedSize(320, 300);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(info.picturePath));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(5);
    layout->addWidget(
        RichLabel(this, "<font style = 'font-family:Microsoft YaHei; font-size:18px; color:#000000;'>%1", info.name));
    layout->addSpacing(5);
    layout->addWidget(RichLabel(this, "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#666666;'>%1",
                                info.description));
    layout->addSpacing(10);
    layout->addWidget(m_openButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_actionButton, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_openButton, &QPushButton::clicked, this, &CRecommendItemWidget::slotOpenSoftware);
    if (m_downloadable)
        connect(m_actionButton, &QPushButton::clicked, this, &CRecommendItemWidget::slotStartDownload);
    else
        connect(m_actionButton, &QPushButton::clicked, this, &CRecommendItemWidget::slotOpenHomePage);
}

void CRecommendItemWidget::Initialize()
{
    // Buttons are chosen again only in the idle, failed or installed states; a tile in any other
    // state keeps its buttons.
    if (m_state == kIdle || m_state == kDownloadFailed || m_state == kInstallFailed || m_state == kInstalled) {
        RefreshInstalled();
        // The action button shows only when there is an address to act on.
        m_actionButton->setVisible(!m_installed && HasAction());
        m_openButton->setVisible(m_installed);
    }
    update();
}

bool CRecommendItemWidget::HasAction() const { return !(m_downloadable ? m_downloadUrl : m_homePageUrl).isEmpty(); }

QString CRecommendItemWidget::GetSoftwarePathByGuid(const QString&) { return QString(); }

bool CRecommendItemWidget::RefreshInstalled()
{
    const QString path = GetSoftwarePathByGuid(m_productGuid);
    // An empty path clears the flag but leaves m_installedPath and the buttons as they were.
    m_installed = !path.isEmpty();
    if (m_installed) {
        m_installedPath = path;
        m_openButton->show();
        m_actionButton->hide();
    }
    return m_installed;
}

bool CRecommendItemWidget::OpenWhenInstalled()
{
    if (!RefreshInstalled()) return false;
    slotOpenSoftware(false);
    update();
    return true;
}

void CRecommendItemWidget::slotOpenSoftware(bool)
{
    if (QFileInfo::exists(m_installedPath)) return;
    // When the remembered program is gone from disk, the tile falls back to not installed and runs
    // its action again, download or web site.
    m_installed = false;
    m_openButton->hide();
    m_actionButton->setVisible(HasAction());
    if (m_downloadable)
        slotStartDownload(false);
    else
        slotOpenHomePage(false);
    update();
}

void CRecommendItemWidget::slotStartDownload(bool)
{
    // Nothing happens without an address; OpenWhenInstalled also ends the slot when the product is
    // installed.
    if (!HasAction() || OpenWhenInstalled()) return;
    // Nothing is downloaded or installed here: every state short of installed
    // asks for the download again, which fails without a download component.
    if (m_state != kInstalled) StartDownloadTask();
}

void CRecommendItemWidget::StartDownloadTask()
{
    // The installer path is made once and kept: the log folder, then velmora_data_md5 of the
    // download address, then .exe.
    if (m_installerPath.isEmpty()) {
        const QByteArray address = m_downloadUrl.toUtf8();
        m_installerPath = QString::fromStdString(CAppDir::GetAppLogPath()) +
                          QString::fromStdString(VelmoraBased::velmora_data_md5(
                              address.constData(), static_cast<unsigned long>(address.size()), false)) +
                          ".exe";
    }
    // Failed is set before MsgReminder, which shows its dialog only in that state.
    m_state = kDownloadFailed;
    Log4zFormat(kLog4zDebug, "[CRecommendItemWidget][StartDownloadTask] create download interface failed");
    MsgReminder();
}

void CRecommendItemWidget::MsgReminder()
{
    m_actionButton->SetProgressStatus(false);
    m_actionButton->setText(QString::fromUtf8(kInstallNow));
    // The button loses its progress look and gets its install text even while hidden; the dialog
    // needs both a visible tile and the failed state.
    if (!isVisible() || m_state != kDownloadFailed) return;
    auto* box = new CMessageDialog(this, MESSAGE_TYPE_WARNING, QStringLiteral("下载失败"),
                                   QStringLiteral("下载过程中出现错误，请重试！"), QString(), QString(), false);
    box->SetCancelButtonVisible(false);
    // Said once: a retry is the user's next click on the button.
    box->exec();
}

void CRecommendItemWidget::slotOpenHomePage(bool)
{
    if (!HasAction() || OpenWhenInstalled()) return;
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    IQuillon* quillon = GetQuillon();
    const char* mid = quillon ? quillon->GetMid() : nullptr;
    // The product code and mid are appended as from and _mid query parameters; each is empty when
    // the setting or the mid is missing.
    const QString url = m_homePageUrl +
                        "?from=" + QString::fromStdString(setting ? setting->m_productCode : std::string()) +
                        "&_mid=" + QString::fromUtf8(mid ? mid : "");
    MacTmpServerOpenUrl(url.toStdWString().c_str());
}

void CRecommendItemWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(216, 216, 216));
    painter.setBrush(Qt::NoBrush);
    // Inset one pixel, so the rounded outline is not cut at the widget's edges.
    painter.drawRoundedRect(QRect(1, 1, width() - 2, height() - 2), 3, 3);
}
