// The tile of one listed partition or disk: name, used space and size text.
#pragma once

#include "CSelectItemWidget.h"

// What a drive tile is built from.
struct DriverItemInfo {
    int itemIndex = -1;
    int usedPercent = 0;  // 0 to 100; -1 when not known: no bar
    int tileKind = -1;    // 1 partition, 2 whole disk; -1 unset
    QString normalIcon;
    QString selectedIcon;
    QString name;
    QString sizeText;
    QString node;  // the image file or device the drive reads, so drives of one label are told apart
};

class QLabel;

class CDriveSelectItemWidget : public CSelectItemWidget {
    Q_OBJECT
public:
    CDriveSelectItemWidget(QWidget* parent, const DriverItemInfo& info);

    // Adds the node's name (sdb1, loop0p2) to the name line: for a tile whose
    // name another tile shows too.
    void ShowNodeName();

private:
    // The name, and the tag after it when there is one.
    void SetNameLine(const QString& tag);

    QLabel* m_nameLabel = nullptr;
    QString m_node;
};
