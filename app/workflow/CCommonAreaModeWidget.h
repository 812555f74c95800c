// A mode page that offers common areas (desktop, recycle bin, a chosen
// folder) above its partitions: the area tiles, their binding to the listed
// partition that holds their folder, and the volume a recycle-bin scan reads.
#pragma once

#include "CBaseModeWidget.h"

class CCustomSelectItemWidget;
class QLabel;
class QTableWidget;

class CCommonAreaModeWidget : public CBaseModeWidget {
    Q_OBJECT
public:
    CCommonAreaModeWidget(QWidget* parent, int pageKind);

    // Asks for the recycle bin's volume when that tile is chosen; true keeps
    // the user on the drive page.
    bool InitRecycleScanDrive() override;
    // Binds every common area to the listed partition that holds its folder.
    void UpdateCustomAreaDriveNumber();
    int GetRecycleVolume() const { return m_recycleVolume; }

public slots:
    virtual void slotCustomAreaChange(QWidget* tile);
    // Says why the start stays disabled when the chosen area's folder lies on no listed drive.
    void slotShowAreaNote(bool startEnabled);

protected:
    // The one-row table of the areas; made by the page after its own tables,
    // which keep their places among its children.
    void CreateAreaTable(int height);
    CCustomSelectItemWidget* AddAreaTile(int column, int areaType, const QString& title, const char* icon);
    // The selected tile's row into itemIndex (left alone without a
    // selection); for the recycle bin the row of the volume its dialog
    // chose, which then becomes the selection.
    void ResolveAreaSelection(int& itemIndex);

    QTableWidget* m_areaTable = nullptr;
    // Below the area table: why a desktop or folder cannot be scanned.
    QLabel* m_areaNote = nullptr;

private:
    // The row of the listed partition that holds the area's folder, or -1.
    int RowOfArea(const CCustomSelectItemWidget& tile) const;

    int m_recycleVolume = -1;
};
