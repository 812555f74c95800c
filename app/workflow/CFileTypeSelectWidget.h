// The optional page that asks which categories of files to recover: six
// category rows and a tri-state all-data box, turned into a filter mask.
#pragma once

#include <vector>

#include "CRecoveryBaseWidget.h"

class CFileTypeItemWidget;
class QCheckBox;
class QPushButton;

class CFileTypeSelectWidget : public CRecoveryBaseWidget {
    Q_OBJECT
public:
    // The mask that asks for every category.
    static constexpr int kAllFileTypes = 2147483647;

    explicit CFileTypeSelectWidget(QWidget* parent);

    void Initialize();
    void Uninitialize();
    // kAllFileTypes when every row is ticked, else the ticked rows' bits.
    int GetFileFilterType() const;

signals:
    // 3 Next, 0 back or home.
    void signalFileTypeSelectReturn(int code);

public slots:
    void slotCheckAllClicked(bool);
    void slotCheckAllStateChange(int state);
    void slotFileTypeItemCheckStateChange(int);
    void slotGotoDrivePage(bool);
    void slotReturnPrePage(bool);
    void slotReturnHomePage(bool);

private:
    QLayout* BuildTopRow();
    QLayout* BuildCategoryRows();
    QLayout* BuildBottomRow();
    void SetAllItemsChecked(bool checked);

    QCheckBox* m_checkAll = nullptr;
    QPushButton* m_nextButton = nullptr;
    std::vector<CFileTypeItemWidget*> m_items;
};
