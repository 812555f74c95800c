/*
 * Builds the main window's title bar row and handles its two text buttons: "客服" opens the contact
 * URL directly, while "官网" only emits signalTitleBarGotoMenu for the owner to act on. The window
 * buttons, logo label and title label are created by CTitleBarWidget; this constructor sizes them,
 * names them for the style sheet and lays them out. ChangeWidgetSize keeps no state of its own, so
 * the owner must pass the window's current maximised state each time.
 */
#include "CMainTitleBarWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <string>

#include "ShellWidgetSupport.h"
#include "WebPage.h"

CMainTitleBarWidget::CMainTitleBarWidget(QWidget* parent) : CTitleBarWidget(parent, true, true, true, true, true)
{
    setFixedHeight(60);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(255, 255, 255)));

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(20, 0, 10, 0);
    m_layout->setSpacing(5);

    m_closeButton->setFixedSize(36, 30);
    m_closeButton->setObjectName("closeBtn");
    m_layout->addWidget(m_closeButton);
    m_minButton->setFixedSize(36, 30);
    m_layout->addWidget(m_minButton);
    m_maxButton->setFixedSize(36, 30);
    m_layout->addWidget(m_maxButton);
    // This stretch and the one after the title share the free space equally, so the logo and name
    // sit between the window buttons and the right-hand buttons.
    m_layout->addStretch();

    m_logoLabel->setPixmap(QPixmap(ShellResourcePath("/Resources/icon_app.png"))
                               .scaled(38, 38, Qt::KeepAspectRatio, Qt::FastTransformation));
    m_logoLabel->setFixedSize(38, 38);
    m_layout->addWidget(m_logoLabel);
    m_titleLabel->setText(ShellProductName());
    m_titleLabel->setObjectName("MainTitleProductName");
    m_layout->addWidget(m_titleLabel);
    m_layout->addStretch();

    m_contactUsButton = new QPushButton(QStringLiteral("客服"), this);
    m_contactUsButton->setObjectName("titleBtn");
    // 52 by 60 makes the button as tall as the whole bar.
    m_contactUsButton->setFixedSize(52, 60);
    connect(m_contactUsButton, &QPushButton::clicked, this, &CMainTitleBarWidget::slotContactUSBtnClicked);
    m_layout->addWidget(m_contactUsButton);

    m_menuButton = new QPushButton(QStringLiteral("官网"), this);
    m_menuButton->setObjectName("titleBtn");
    m_menuButton->setFixedSize(52, 60);
    connect(m_menuButton, &QPushButton::clicked, this, &CMainTitleBarWidget::slotMenuBtnClicked);
    m_layout->addWidget(m_menuButton, 0, Qt::AlignVCenter);
}

void CMainTitleBarWidget::slotContactUSBtnClicked(bool)
{
    // toStdWString gives the wchar_t form the call takes, and the local keeps the buffer that
    // c_str points into.
    const std::wstring url = ShellContactsUsUrl().toStdWString();
    MacTmpServerOpenUrl(url.c_str());
}

void CMainTitleBarWidget::slotMenuBtnClicked(bool) { emit signalTitleBarGotoMenu(); }

void CMainTitleBarWidget::ChangeWidgetSize(bool maximized)
{
    // The property goes through updateStyle so the style sheet can select the button's look on
    // "m_state".
    if (m_maxButton) updateStyle(m_maxButton, "m_state", maximized ? "max" : "min");
    update();
}
