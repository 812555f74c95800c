// Asks which file system a formatted partition had before it was formatted.
#pragma once

#include "CModeQuestionDialog.h"

class QButtonGroup;

class CFileSystemDialog : public CModeQuestionDialog {
    Q_OBJECT
public:
    // Results: the chosen file system, or kClosed for the title bar's close button.
    static constexpr int kNtfs = 7;
    // FAT32 answers 11 here, while the engine reports a found FAT32
    // partition as 12: these are the formatted scan's own codes, fixed
    // apart from the engine's, so neither table is mended to the other.
    static constexpr int kFat32 = 11;
    static constexpr int kExfat = 253;
    static constexpr int kNotSure = 0;
    static constexpr int kClosed = -1;

    explicit CFileSystemDialog(QWidget* parent);

public slots:
    void slotSetFileSystem(bool checked) override;
    void slotCloseBtnClicked(bool checked) override;

private:
    QButtonGroup* m_group = nullptr;
};
