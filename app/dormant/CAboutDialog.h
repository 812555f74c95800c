// Product logo, name and version, links to the web site and social accounts,
// the ownership line and links to the legal statement, the user agreement and
// the brand's home page. A link opens the configuration's address for its
// object name, whatever it shows.
#pragma once

#include "CPopupDialog.h"

class CHyperlinkLabel;
class QLabel;

class CAboutDialog : public CPopupDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent);

public slots:
    void slotOpenUrl(const QString& link);

private:
    CHyperlinkLabel* NewLink(const char* text, const char* objectName);
    QLabel* NewBoundary();

    QLabel* m_logoLabel = nullptr;
    QLabel* m_productNameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    CHyperlinkLabel* m_webUrlLink = nullptr;
    CHyperlinkLabel* m_wechatLink = nullptr;
    CHyperlinkLabel* m_weiboLink = nullptr;
    QLabel* m_ownerLabel = nullptr;
    CHyperlinkLabel* m_lawTipLink = nullptr;
    CHyperlinkLabel* m_userAgreeLink = nullptr;
    CHyperlinkLabel* m_companyLink = nullptr;
    QLabel* m_firstBoundary = nullptr;
    QLabel* m_secondBoundary = nullptr;
};
