// What every mode page shares: the drive list the engine fills, its refresh
// thread and loading picture, the tiles and the selected one, the names of
// partitions and disks, and the partition of an earlier scan that a rescan
// finds again.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "DriveChoice.h"
#include "PageRecords.h"

class CRefershDriveThread;
class CSelectItemWidget;
class QLabel;
class QListModelCommon;
class QMovie;
class QTableWidget;
struct DriverItemInfo;
struct tagDiskPartitionInfo;

class CBaseModeWidget : public QWidget {
    Q_OBJECT
public:
    static const QString g_qsUninitializeDiskTitle;
    static const QString g_qsInitializeDiskTitle;
    static const QString g_qsInitializeExternalDiskTitle;

    CBaseModeWidget(QWidget* parent, const QString& animation, int pageKind);
    ~CBaseModeWidget() override;

    virtual void Initialize();
    virtual void Uninitialize(bool dropDrives);
    // The selected tile's partition list, row and name; each page adds what
    // it knows and leaves the rest of the choice as it was.
    virtual void FillDriveChoice(DriveChoice& choice);
    // The choice as loose arguments; the flag has no effect.
    void GetSelectDriveInfo(QListModelCommon*& diskList, QListModelCommon*& driveList, int& itemIndex, int& value,
                            QString& name, bool flag);
    virtual void SetDeepScanType(bool deep) { m_deepScan = deep; }
    // Forgets the drive the user chose last and the disk searched last, as a
    // fresh start of the program does.
    static void ForgetLastChoice()
    {
        s_lastChoice.clear();
        s_lastSearchedDisk.clear();
    }
    // True keeps the user on the drive page.
    virtual bool InitRecycleScanDrive() { return false; }

    void StopThread();
    QString GetSelectDriveName() const;
    QString ProcPartionName(const char* name, int itemIndex);
    static QString ProcDiskName(const char* name);
    // The used share in percent; 0 for a partition of unknown size, never
    // another item's figure.
    static int UsedPercent(uint64_t totalBytes, uint64_t freeBytes);
    void SetResetDriveInfo(const tagSCAN_DISK_INFORMATION& drive, int value, bool remembered, bool matchBySerial);
    int GetScanDiskInfo(tagSCAN_DISK_INFORMATION& info, int itemIndex);
    int GetNewDriveNumber();

    bool IsLoaded() const { return m_loaded; }
    // The page's drive listing runs.
    bool IsListing() const { return m_thread != nullptr; }
    int GetSelectedIndex() const { return m_selectedIndex; }
    const std::vector<CSelectItemWidget*>& GetTiles() const { return m_tiles; }
    QListModelCommon* GetListModel() const { return m_list; }
    // Whether Next may start from the selection: a tile that stands for a
    // row, or the recycle-bin tile, whose volume its dialog asks for.
    bool CanStartFromSelection() const;
    // Whether the selection is the drive the user chose last, an area tile,
    // or the user chose none.
    bool SelectionKeepsUsersChoice() const;
    // Whether a tile is chosen: while drives are listed only an area tile
    // can be, as drive tiles leave with the listing they came from.
    bool HasSelection() const { return m_selectedIndex >= 0 && m_selectedIndex < static_cast<int>(m_tiles.size()); }
    // A tile table: its columns without headers, grid, editing, focus or
    // sideways scrolling, named for the style sheet.
    static void SetUpDriveTable(QTableWidget* table, int width, int height, int columns = 3, int columnWidth = 300);

public slots:
    virtual void slotDriveStateChange(QWidget* sender, bool doubleClick);
    // Remembers the drive of a pressed tile as the user's last choice.
    void slotTilePressed(QWidget* sender);
    virtual void slotRefershDriveThreadFinished() = 0;
    virtual void slotUpdateNextButtonText(bool quick);

signals:
    void signalRefreshStateChange(bool refreshDisabled, bool nextDisabled);
    void signalDbClickSelectItem();
    void signalUpdateNextButtonText(bool quick);
    // Whether the drive page's start button may be pressed for the selection.
    void signalNextEnable(bool enabled);

protected:
    // A page out of view lists nothing: its refresh would hide every drive
    // from a start made elsewhere meanwhile. It lists again when shown.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    virtual bool MatchDriveNumber(const tagSCAN_DISK_INFORMATION&) { return false; }
    virtual void UpdateCheckBoxState() {}

    // The description of a row, cleared first; false for a row without item data.
    bool ReadPartitionInfo(int itemIndex, tagDiskPartitionInfo& info) const;
    // Name, size text, used share and icons of a listed partition.
    DriverItemInfo PartitionItemInfo(int itemIndex, const tagDiskPartitionInfo& info);
    // Icons by removability.
    void SetDriveIcons(DriverItemInfo& item, int itemIndex) const;
    bool IsRemovable(int itemIndex) const;
    // Puts the n-th tile of a table into its three-column grid, a new 80-pixel row each three.
    static void PlaceTile(QTableWidget* table, int n, QWidget* tile);
    void ConnectTile(CSelectItemWidget* tile);
    // Stops watching the refresh; false when the page was left meanwhile or
    // nothing can be read, and the loading display stays.
    bool BeginFilling();
    // A drive tile placed as the n-th tile of the table (none: not shown),
    // connected and appended to the tile list, not chosen: no drive is
    // chosen for the user but the one the user chose last (FinishFilling).
    void AddDriveTile(const DriverItemInfo& item, QTableWidget* table, int n);
    // One partition tile per row with item data; the number of tiles made.
    int FillPartitionTiles(QTableWidget* table);
    // Loaded, the label set, the user's last drive chosen again while it is
    // listed, the loading display gone and the drive page told.
    void FinishFilling(const QString& label, bool nextDisabled);
    void ShowLoading(bool loading);
    void ReportNextEnable();
    // Drive tiles that show one name tell which drive each is by its node.
    void TellSharedNamesApart();
    // What the row's drive is: its disk's medium, the partition's start and
    // kind, so one drive is known again in any listing and another medium
    // at its node never is; empty without data.
    QString ChoiceKeyOfRow(int itemIndex) const;
    // Selects the shown tile of the drive the user chose last, when listed.
    void RestoreLastChoice();

    QLabel* m_driveAreaLabel = nullptr;
    QMovie* m_movie = nullptr;
    QLabel* m_movieLabel = nullptr;
    QListModelCommon* m_list = nullptr;
    CRefershDriveThread* m_thread = nullptr;
    std::vector<CSelectItemWidget*> m_tiles;
    int m_selectedIndex = -1;
    const int m_pageKind;
    bool m_loaded = false;
    bool m_uninitialized = false;
    // The drive the user last chose on any mode page, as ChoiceKeyOfRow names it.
    static QString s_lastChoice;
    // The disk the user last searched for lost partitions, named the same way.
    static QString s_lastSearchedDisk;
    // The listing was stopped when the page left view before it ended.
    bool m_listingCut = false;
    bool m_deepScan = false;
    int m_removableNameCounter = 0;
    bool m_quick = false;
    tagSCAN_DISK_INFORMATION m_rememberedDrive{};
    bool m_remembered = false;
    bool m_matchBySerial = false;
    int m_rememberedValue = 0;
};
