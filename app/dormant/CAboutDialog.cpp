/*
 * Builds a fixed-size about box from labels laid out in two blocks around a thin line. The texts
 * come from CAppSetting through Setting, which gives "" when no settings object exists. Every
 * clickable link is created with a fixed object name and connected to slotOpenUrl. That slot
 * ignores the clicked target and looks up the object name of the sending label in kLinkKeys. It
 * then reads the matching CAppSetting string at click time, so the address opened is whatever the
 * settings hold then.
 */
#include "CAboutDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "CAppSetting.h"
#include "CHyperlinkLabel.h"
#include "ShellWidgetSupport.h"
#include "WebPage.h"

namespace {

const char kVersionFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#999999;'>版本号：%1";
const char kOwnerFormat[] = "<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#4D4D4D;'>%1";

// Pairs a link's object name with a pointer to the CAppSetting string member that holds its
// address.
struct tagLinkKey {
    const char* objectName;
    std::string CAppSetting::*url;
};

// The address each link opens.
// clang-format off
const tagLinkKey kLinkKeys[] = {
    {"LINK_WebUrl", &CAppSetting::m_homePageUrl},
    {"LINK_WebChat", &CAppSetting::m_officialWechatUrl},
    {"LINK_Blog", &CAppSetting::m_officialWeiboUrl},
    {"LINK_lawTip", &CAppSetting::m_legalStatementUrl},
    {"LINK_userAgree", &CAppSetting::m_userLicenseUrl},
    {"LINK_companyUrl", &CAppSetting::m_brandHomePageUrl},
};
// clang-format on

std::string Setting(std::string CAppSetting::*value)
{
    // No settings object gives "", so labels show empty text and links open an empty address.
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    return setting != nullptr ? setting->*value : std::string();
}

}  // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : CPopupDialog(parent, true, false, false)
{
    setFixedSize(400, 386);

    m_logoLabel = new QLabel(this);
    m_logoLabel->setPixmap(QPixmap(ShellResourcePath("/Resources/product_logo.png")));
    m_productNameLabel = new QLabel(QString::fromStdString(Setting(&CAppSetting::m_productName)), this);
    m_productNameLabel->setObjectName("aboutProductName");
    m_versionLabel = new QLabel(
        QString::fromUtf8(kVersionFormat).arg(QString::fromStdString(Setting(&CAppSetting::m_appVersion))), this);
    // Links and separators are created in the order they sit in the row: first link, separator,
    // second link, separator, third link.
    m_webUrlLink = NewLink("官网", "LINK_WebUrl");
    m_firstBoundary = NewBoundary();
    m_wechatLink = NewLink("微信", "LINK_WebChat");
    m_secondBoundary = NewBoundary();
    m_weiboLink = NewLink("微博", "LINK_Blog");

    auto* links = new QHBoxLayout();
    links->addStretch();
    // The casts give the braced list a single element type.
    for (QLabel* label : {static_cast<QLabel*>(m_webUrlLink), m_firstBoundary, static_cast<QLabel*>(m_wechatLink),
                          m_secondBoundary, static_cast<QLabel*>(m_weiboLink)}) {
        links->addWidget(label);
    }
    links->addStretch();

    auto* top = new QVBoxLayout();
    top->setSpacing(8);
    top->setContentsMargins(0, 0, 0, 0);
    // Each row takes stretch factor 1 and is centered, so spare height is shared among the three.
    top->addWidget(m_logoLabel, 1, Qt::AlignCenter);
    top->addWidget(m_productNameLabel, 1, Qt::AlignCenter);
    top->addWidget(m_versionLabel, 1, Qt::AlignCenter);
    top->addLayout(links);

    auto* line = new QFrame(this);
    line->setFixedSize(320, 1);
    line->setObjectName("aboutFrameLine");

    m_ownerLabel =
        new QLabel(QString(kOwnerFormat).arg(QString::fromStdString(Setting(&CAppSetting::m_infoCopyright))), this);
    m_ownerLabel->setObjectName("commonLabel");
    m_lawTipLink = NewLink("法律声明", "LINK_lawTip");
    m_userAgreeLink = NewLink("用户协议", "LINK_userAgree");
    // The company link is built by hand, without NewLink's fixed height and alignment. It shows
    // the home page address as text, but kLinkKeys maps its object name to the brand home page
    // member, so a click opens that.
    m_companyLink = new CHyperlinkLabel(this);
    m_companyLink->setObjectName("LINK_companyUrl");
    m_companyLink->SetLinkText(QString::fromStdString(Setting(&CAppSetting::m_homePageUrl)));
    connect(m_companyLink, &QLabel::linkActivated, this, &CAboutDialog::slotOpenUrl);

    auto* legal = new QHBoxLayout();
    legal->addStretch();
    legal->addWidget(m_lawTipLink);
    legal->addWidget(m_userAgreeLink);
    legal->addStretch();

    auto* bottom = new QVBoxLayout();
    bottom->setSpacing(5);
    bottom->setContentsMargins(0, 0, 0, 25);
    bottom->addWidget(m_ownerLabel, 1, Qt::AlignCenter);
    bottom->addLayout(legal);
    bottom->addWidget(m_companyLink, 1, Qt::AlignCenter);

    // The content stacks the top block, a 15 pixel gap, the 320 pixel line, a 10 pixel gap and the
    // bottom block.
    m_contentLayout->addLayout(top);
    m_contentLayout->addSpacing(15);
    m_contentLayout->addWidget(line, 1, Qt::AlignCenter);
    m_contentLayout->addSpacing(10);
    m_contentLayout->addLayout(bottom);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
}

// Created with this as parent, so Qt deletes it with the dialog. objectName is the key slotOpenUrl
// looks up; a name missing from kLinkKeys opens nothing.
CHyperlinkLabel* CAboutDialog::NewLink(const char* text, const char* objectName)
{
    auto* link = new CHyperlinkLabel(this);
    link->setObjectName(objectName);
    link->SetLinkText(QString::fromUtf8(text));
    link->setFixedHeight(18);
    link->setAlignment(Qt::AlignVCenter);
    connect(link, &QLabel::linkActivated, this, &CAboutDialog::slotOpenUrl);
    return link;
}

// A 1 by 14 pixel label that sits between two links, named for styling.
QLabel* CAboutDialog::NewBoundary()
{
    auto* boundary = new QLabel(this);
    boundary->setObjectName("aboutBoundaryLine");
    boundary->setFixedSize(1, 14);
    boundary->setAlignment(Qt::AlignBottom);
    return boundary;
}

void CAboutDialog::slotOpenUrl(const QString&)
{
    // The link's own target is not used: the sender's name picks the address.
    const QObject* link = sender();
    // A direct call, not made through a signal, has no sender and does nothing.
    if (link == nullptr) return;
    for (const tagLinkKey& key : kLinkKeys) {
        if (link->objectName() == QLatin1String(key.objectName)) {
            // Only the first matching entry is used.
            MacTmpServerOpenUrl(GetWStringFromAppSetting(Setting(key.url)).c_str());
            return;
        }
    }
}
