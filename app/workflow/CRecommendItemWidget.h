// One product tile of the recommendation page: a picture, the name, the
// description and an action button that downloads the product or opens its
// web site. This system has no download component and never runs a
// downloaded program, so a download ends as failed (state 2).
#pragma once

#include <QString>
#include <QWidget>

#include "RecommendItemInfo.h"

class CProgressBarButton;

class CRecommendItemWidget : public QWidget {
    Q_OBJECT
public:
    // Install states of a tile.
    enum State {
        kIdle = 0,
        kDownloading = 1,
        kDownloadFailed = 2,
        kDownloaded = 3,
        kInstalling = 4,
        kInstallFailed = 5,
        kInstalled = 6
    };

    CRecommendItemWidget(QWidget* parent, const RecommendItemInfo& info);

    void Initialize();
    void Uninitialize() {}

    int GetState() const { return m_state; }
    QString GetInstallerPath() const { return m_installerPath; }
    CProgressBarButton* ActionButton() const { return m_actionButton; }
    CProgressBarButton* OpenButton() const { return m_openButton; }

public slots:
    void slotOpenSoftware(bool checked);
    void slotStartDownload(bool checked);
    void slotOpenHomePage(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The installed program of a product; none can be found in this system.
    static QString GetSoftwarePathByGuid(const QString& identifier);
    // Refreshes the installed flag; true when installed.
    bool RefreshInstalled();
    // Shows the open button and runs it instead; false when not installed.
    bool OpenWhenInstalled();
    void StartDownloadTask();
    void MsgReminder();
    // The action this tile offers, or nothing when its address is empty.
    bool HasAction() const;

    CProgressBarButton* m_openButton;
    CProgressBarButton* m_actionButton;
    const bool m_downloadable;
    bool m_installed = false;
    QString m_installedPath;
    const QString m_productGuid;
    QString m_installerPath;
    int m_state = kIdle;
    const QString m_downloadUrl;
    const QString m_homePageUrl;
};
