// The tile of a common area: the desktop, the recycle bin or a folder the
// user chooses.
#pragma once

#include "CSelectItemWidget.h"

class QLabel;

// What a common-area tile is built from.
struct CustomItemInfo {
    int unused = 0;
    int areaType = 0;  // 0 desktop, 1 recycle bin, 2 custom location
    QString title;
    QString icon;
};

class CCustomSelectItemWidget : public CSelectItemWidget {
    Q_OBJECT
public:
    CCustomSelectItemWidget(QWidget* parent, const CustomItemInfo& info);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // For the custom location: asks for a folder; false when nothing changes
    // (cancelled, or the same folder on a checked tile). True for the others.
    bool SelectCustomPath();
    const QString& GetChosenPath() const { return m_chosenPath; }
    // The folder of an area that has one without asking (the desktop).
    void SetChosenPath(const QString& path) { m_chosenPath = path; }
    int GetAreaType() const { return m_areaType; }

signals:
    void signalCustomAreaChange(QWidget* tile);

private:
    QString m_chosenPath;
    QString m_title;
    QLabel* m_pathLabel = nullptr;
    int m_areaType = 0;
};
