/*
 * Turns the style sheet's bytes into the text the application sets, with picture paths rooted at
 * the program folder.
 */
#include "AppStyleSheet.h"

QString StyleSheetText(const QByteArray& bytes, const QString& appFolder)
{
    const int zero = bytes.indexOf('\0');
    QString text = QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
    return text.replace(QStringLiteral("imagePath"), appFolder, Qt::CaseSensitive);
}
