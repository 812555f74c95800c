#include "DriveGoneNotice.h"

#include "CMessageDialog.h"

void TellDriveGone(QWidget* parent)
{
    CMessageDialog dialog(parent, MESSAGE_TYPE_CAUTION, QString(),
                          QStringLiteral("要扫描的驱动器已不可用，可能已被移除或更换。请重新选择要扫描的位置。"),
                          QString(), QString(), false);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.SetCancelButtonVisible(false);
    dialog.exec();
}
