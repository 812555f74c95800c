/*
 * Shows one modal caution with a single button, worded by whether the drive is gone or silent.
 */
#include "DriveGoneNotice.h"

#include "CMessageDialog.h"

void TellDriveGone(QWidget* parent, eDriveLoss loss)
{
    const QString text =
        loss == eDriveLoss::Silent
            ? QStringLiteral("要扫描的驱动器已停止响应，可能正忙或连接不稳定。请等待其恢复响应后重新选择要扫描的位置。")
            : QStringLiteral("要扫描的驱动器已不可用，可能已被移除或更换。请重新选择要扫描的位置。");
    CMessageDialog dialog(parent, MESSAGE_TYPE_CAUTION, QString(), text, QString(), QString(), false);
    // The dialog lives on the stack, so closing must not delete it.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.SetCancelButtonVisible(false);
    dialog.exec();
}
