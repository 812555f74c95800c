/*
 * Builds the preview's page for a file that cannot be shown, choosing a picture and one or two
 * lines of text from the read result passed in. Only the general read failure adds the row of
 * possible reasons. Every result gets the Recover button below, which emits kPreviewRecover
 * through signalPreviewResultReturn, but it stays hidden when the source disk is gone. Stretches
 * above and below keep the content centred vertically.
 */
#include "CErrorDataWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CReadDataThread.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

namespace {

// Second line shared by the too-large and unsupported-format pages.
const char kRecoverAfterwards[] = "您可以恢复到电脑后进行查看";

// Each label gets an object name so the style sheet can give it its look.
QLabel* Text(QWidget* parent, const char* text, const char* objectName)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(objectName);
    return label;
}

}  // namespace

CErrorDataWidget::CErrorDataWidget(QWidget* parent, int result) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    auto* picture = new QLabel(this);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    // Too large to read: the text names the 30 MB preview limit and points to recovering the file
    // first.
    if (result == CReadDataThread::kReadTooLarge) {
        picture->setPixmap(QPixmap(ShellResourcePath("/Resources/preview_image_noimage.png")));
        column->addWidget(Text(this, "不支持预览超过30MB的文件", "errDataTipsLabel"), 0, Qt::AlignHCenter);
        column->addWidget(Text(this, kRecoverAfterwards, "pDescriptionTitleLabel"), 0, Qt::AlignHCenter);
    } else if (result == CReadDataThread::kReadSourceChanged) {
        // Its zeros or other data would pass for the file: nothing is shown.
        picture->setPixmap(QPixmap(ShellResourcePath("/Resources/preview_image_nosee.png")));
        column->addWidget(Text(this, "扫描后源数据已被改动，无法预览", "previewErrorTitle"), 0, Qt::AlignHCenter);
    } else if (result == CReadDataThread::kReadDataZeroed) {
        // Discarded or wiped blocks: no reason of the general list applies.
        picture->setPixmap(QPixmap(ShellResourcePath("/Resources/preview_image_nosee.png")));
        column->addWidget(Text(this, "文件数据已被清零，无法预览", "previewErrorTitle"), 0, Qt::AlignHCenter);
    } else if (result == CReadDataThread::kReadSourceGone) {
        // Nothing more can be read from it: neither a preview nor a recovery.
        picture->setPixmap(QPixmap(ShellResourcePath("/Resources/preview_image_nosee.png")));
        column->addWidget(Text(this, "源磁盘已断开连接，无法预览", "previewErrorTitle"), 0, Qt::AlignHCenter);
        column->addWidget(Text(this, "请重新连接磁盘并重新扫描后再查看", "previewErrorTips"), 0, Qt::AlignHCenter);
    } else if (result == CReadDataThread::kReadSourceSilent) {
        // It may answer again: the next preview or recovery asks it anew.
        picture->setPixmap(QPixmap(ShellResourcePath("/Resources/preview_image_nosee.png")));
        column->addWidget(Text(this, "源磁盘已停止响应，暂时无法预览", "previewErrorTitle"), 0, Qt::AlignHCenter);
        column->addWidget(Text(this, "请检查磁盘连接，待磁盘恢复响应后再查看", "previewErrorTips"), 0,
                          Qt::AlignHCenter);
    } else if (result == CReadDataThread::kReadFailed) {
        picture->setPixmap(QPixmap(ShellResourcePath("/Resources/preview_image_nosee.png")));
        column->addWidget(Text(this, "无法预览，可以恢复后查看", "previewErrorTitle"), 0, Qt::AlignHCenter);
        column->addWidget(Text(this, "无法预览的原因可能是：", "previewErrorTips"), 0, Qt::AlignHCenter);
        AddReasons(column);
    } else {
        picture->setPixmap(QPixmap(ShellResourcePath("/Resources/preview_image_nopreview.png")));
        column->addWidget(Text(this, "该文件格式暂不支持预览，敬请期待", "errDataTipsLabel"), 0, Qt::AlignHCenter);
        column->addWidget(Text(this, kRecoverAfterwards, "pDescriptionTitleLabel"), 0, Qt::AlignHCenter);
    }
    // Built for every result and only hidden later, so the layout is the same whichever page is
    // shown.
    auto* recover = new QPushButton(QStringLiteral("恢复"), this);
    recover->setObjectName("previewErrorRecoveryBtn");
    recover->setFixedSize(88, 30);
    connect(recover, &QPushButton::clicked, this, &CErrorDataWidget::slotRecoveryBtnClicked);
    // No recovery can follow from a disk that went.
    recover->setVisible(result != CReadDataThread::kReadSourceGone);
    // Fixed 16-pixel gap between the texts and the button.
    column->addSpacing(16);
    column->addWidget(recover, 0, Qt::AlignHCenter);
    column->addStretch();
}

// Lays the four reasons in one centred row, with a 1×12 divider label before each but the first,
// so four reasons give three dividers; the pointer comparison with the first entry is what skips
// the leading divider.
void CErrorDataWidget::AddReasons(QVBoxLayout* column)
{
    const char* const reasons[] = {"文件超过30M", "文件格式不支持", "文件被损坏", "恢复的文件不完整"};
    auto* row = new QHBoxLayout();
    row->addStretch();
    for (const char* reason : reasons) {
        if (reason != reasons[0]) {
            auto* line = new QLabel(this);
            line->setObjectName("previewBoundaryLine");
            line->setFixedSize(1, 12);
            row->addWidget(line);
        }
        row->addWidget(Text(this, reason, "previewErrorTips"));
    }
    row->addStretch();
    column->addLayout(row);
}

// The checked flag is ignored; every click reports the same recover code.
void CErrorDataWidget::slotRecoveryBtnClicked(bool) { emit signalPreviewResultReturn(kPreviewRecover); }
