// The filter dialog: file types, modification time and size, as chips and as
// custom ranges; OK emits a new filter record.
#pragma once

#include <QDate>
#include <QStringList>

#include <vector>

#include "CPopupDialog.h"
#include "FINDFILES_ATTRIBOTE_PARA.h"

class CCustomCalendarWidget;
class CFileSearchSelectButton;
class CIconTextButton;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class CFilterSearchDialog : public CPopupDialog {
    Q_OBJECT
public:
    struct tagSelectString {
        QString text;
        bool checked = false;
    };

    CFilterSearchDialog(FINDFILES_ATTRIBOTE_PARA& record, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Fills a zeroed record from the widgets; the same whether or not the
    // dialog is on screen.
    void getFilterAttributes(FINDFILES_ATTRIBOTE_PARA& record);
    bool HasConditions() const { return m_hasConditions; }
    CCustomCalendarWidget* Calendar() const { return m_calendar; }

    static void SetDateSetting(FINDFILES_ATTRIBOTE_PARA& record, QStringList& startParts, QStringList& endParts);
    static QString FileSizeToString(unsigned long long sizeBytes, QString unit);

signals:
    void signalStartFilterSearch(FINDFILES_ATTRIBOTE_PARA record, bool hasConditions);

public slots:
    void slotStartSearchClicked(bool checked);
    void slotCloseBtnClicked(bool checked) override;
    void slotFileTypeSelect(bool checked);
    void slotFileTimeSelect(bool checked);
    void slotFileSizeSelect(bool checked);
    void slotDateCustomSetting(bool checked);
    void slotSizeCustomSetting(bool checked);
    void slotCloseDateSetting(bool checked);
    void slotCloseSizeSetting(bool checked);
    void slotMinSizeChange(int index);
    void slotMaxSizeChange(int index);
    void slotSetCalendarTime(QDate date, int mode);

private:
    void InitSelectStringList(FINDFILES_ATTRIBOTE_PARA& record);
    QWidget* CreateFileTypeSettingWidget();
    QWidget* CreateTimeSettingWidget(FINDFILES_ATTRIBOTE_PARA& record);
    QWidget* CreateSizeSettingWidget(FINDFILES_ATTRIBOTE_PARA& record);
    QWidget* CreateDateRangeWidget(FINDFILES_ATTRIBOTE_PARA& record);
    QWidget* CreateSizeRangeWidget(FINDFILES_ATTRIBOTE_PARA& record);
    // A new row of chips, one per entry, added to column.
    QHBoxLayout* AddChipRow(QVBoxLayout* column, const std::vector<tagSelectString>& list,
                            std::vector<CFileSearchSelectButton*>& chips, void (CFilterSearchDialog::*slot)(bool));
    void ToggleSender(const std::vector<CFileSearchSelectButton*>& chips);
    // The width of the time row with the date range open in it.
    int OpenDateRowWidth() const;
    void SetDateEditorOpen(bool open);
    void SetSizeEditorOpen(bool open);
    void CloseCalendar();
    void ReadDateRange(FINDFILES_ATTRIBOTE_PARA& record);
    void ReadSizeRange(FINDFILES_ATTRIBOTE_PARA& record);
    void ColloctFilterInfo(const FINDFILES_ATTRIBOTE_PARA& record);
    QRect StartArea() const;
    QRect EndArea() const;

    std::vector<tagSelectString> m_typeList;
    std::vector<tagSelectString> m_timeList;
    std::vector<tagSelectString> m_sizeList;
    QStringList m_unitList;
    std::vector<CFileSearchSelectButton*> m_typeChips;
    std::vector<CFileSearchSelectButton*> m_timeChips;
    std::vector<CFileSearchSelectButton*> m_sizeChips;

    CIconTextButton* m_dateCustomButton = nullptr;
    QWidget* m_dateContainer = nullptr;
    QPushButton* m_startButton = nullptr;
    QLineEdit* m_startField = nullptr;
    QPushButton* m_endButton = nullptr;
    QLineEdit* m_endField = nullptr;
    CCustomCalendarWidget* m_calendar = nullptr;

    CIconTextButton* m_sizeCustomButton = nullptr;
    QWidget* m_sizeContainer = nullptr;
    QLineEdit* m_minField = nullptr;
    QComboBox* m_minUnit = nullptr;
    QLineEdit* m_maxField = nullptr;
    QComboBox* m_maxUnit = nullptr;

    // Whether each range editor is open, kept apart from what is on screen.
    bool m_dateEditorOpen = false;
    bool m_sizeEditorOpen = false;
    QDate m_startDate;
    bool m_hasConditions = false;
};
