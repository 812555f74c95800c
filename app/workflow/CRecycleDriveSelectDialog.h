// Asks on which volume the data lay before it went to the recycle bin: the
// desktop (when its volume is listed) and every listed partition.
#pragma once

#include <QString>

#include <vector>

#include "CModeQuestionDialog.h"

class CSelectItemWidget;
class QButtonGroup;
class QTableWidget;

class CRecycleDriveSelectDialog : public CModeQuestionDialog {
    Q_OBJECT
public:
    // A result of kChosenBase + n chose the tile at position n of the page.
    static constexpr int kChosenBase = 10;
    static constexpr int kClosed = 2;

    explicit CRecycleDriveSelectDialog(QWidget* parent);
    void Initialize(const std::vector<CSelectItemWidget*>& tiles);

    // What a volume's button reads: "(D:)" as "D 盘", other names unchanged.
    static QString ButtonText(const QString& name);

public slots:
    void slotSetFileSystem(bool checked) override;
    void slotCloseBtnClicked(bool checked) override;

private:
    QButtonGroup* m_group = nullptr;
    QTableWidget* m_volumeTable = nullptr;
};
