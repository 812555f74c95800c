// A selectable tile of a mode page: a check mark and an icon, chosen by a
// press and confirmed by a double click.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class CSelectItemWidget : public QWidget {
    Q_OBJECT
public:
    // Tile types: -1 a listed drive, 0 desktop, 1 recycle bin, 2 custom location.
    static constexpr int kDriveTile = -1;
    static constexpr int kDesktopTile = 0;
    static constexpr int kRecycleBinTile = 1;
    static constexpr int kCustomTile = 2;

    CSelectItemWidget(QWidget* parent, int tileType, QString name, int itemIndex, QString normalIcon,
                      QString selectedIcon);

    // Shows the matching mark and icon; emits nothing.
    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }
    bool HasCheckMark() const { return m_checkLabel != nullptr; }
    int GetItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int itemIndex) { m_itemIndex = itemIndex; }
    bool IsQuick() const { return m_quick; }
    void SetQuick(bool quick) { m_quick = quick; }
    const QString& GetName() const { return m_name; }
    int GetTileType() const { return m_tileType; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signalSelectItemStateChanage(QWidget* tile, bool doubleClick);
    // Every press of the user, on a tile already chosen too.
    void signalPressed(QWidget* tile);
    void signalUpdateNextButtonText(bool quick);

protected:
    // A press or double click whose position lies inside the tile.
    bool IsClickInside(QEvent* event) const;
    void HandleClick(bool doubleClick);

    int m_itemIndex = -1;
    bool m_checked = false;
    QLabel* m_checkLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    bool m_quick = false;
    QString m_name;
    int m_tileType = kDriveTile;
    QString m_normalIcon;
    QString m_selectedIcon;
};
