/*
 * Builds a warning dialog whose text depends on unnamed and returns its modal result.
 */
#include "ReuseQuestion.h"

#include "CMessageDialog.h"

int AskReuseRecord(QWidget* parent, bool unnamed)
{
    const QString text = unnamed
                             ? QStringLiteral(
                                   "检测到电脑上保存了同名盘符以前扫描的数据，但这份较早的记录没有注明来自哪个磁盘，"
                                   "可能属于另一个同名的磁盘。是否仍然复用？")
                             : QStringLiteral("检测到电脑上保存了该盘符以前扫描的数据，是否直接复用。");
    CMessageDialog dialog(parent, MESSAGE_TYPE_WARNING, QStringLiteral("是否复用？"), text, QStringLiteral("确认复用"),
                          QStringLiteral("重新扫描"), true);
    // The dialog lives on the stack, so it must not delete itself when closed.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog.exec();
}
