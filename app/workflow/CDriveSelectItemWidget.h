// The tile of one listed partition or disk: name, used space and size text.
#pragma once

#include <QStringList>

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
    QString node;       // the image file or device the drive reads, so drives of one label are told apart
    int partition = 0;  // the partition's number on that disk; 0 for a whole disk
};

class QLabel;

class CDriveSelectItemWidget : public CSelectItemWidget {
    Q_OBJECT
public:
    CDriveSelectItemWidget(QWidget* parent, const DriverItemInfo& info);

    // Adds the node's name (sdb, loop7, an image's file name) to the name
    // line: for a tile whose name another tile shows too. With the
    // partition's number when that tile reads the same disk. Where the line
    // has no room for the whole name, it shows the part that tells it from
    // the nodes of the other tiles of its name.
    void ShowNodeName(bool withPartition = false, const QStringList& otherNodes = QStringList());
    const QString& GetNode() const { return m_node; }

private:
    // The name, and the tag after it when there is one; the tag's first
    // `alikeChars` characters are those another tile's tag shares.
    void SetNameLine(const QString& tag, int alikeChars = 0);

    QLabel* m_nameLabel = nullptr;
    QString m_node;
    int m_partition = 0;
};
