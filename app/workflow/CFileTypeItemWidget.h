// One category row of the file-type page: a check box, the category's icon,
// its name and examples. A press anywhere on the row toggles it.
#pragma once

#include <QWidget>

#include "FileTypeInfo.h"

class QCheckBox;

class CFileTypeItemWidget : public QWidget {
    Q_OBJECT
public:
    CFileTypeItemWidget(QWidget* parent, const FileTypeInfo& info);

    int GetFileType() const { return m_fileType; }
    bool IsChecked() const;
    // Sets the box without reporting a change.
    void SetChecked(bool checked);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The user ticked or unticked the row; carries its mask value.
    void signalCheckStateChange(int fileType);

public slots:
    void slotCheckBoxClicked(bool);

private:
    int m_fileType = 0;
    QCheckBox* m_checkBox = nullptr;
};
