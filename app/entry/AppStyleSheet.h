// The application style sheet as the program sets it.
#pragma once

#include <QByteArray>
#include <QString>

// The sheet's bytes up to the first zero byte, read as Latin-1, with every
// "imagePath" (case-sensitive) replaced by appFolder, so that a rule may name
// its pictures as "imagePath/Resources/...".
QString StyleSheetText(const QByteArray& bytes, const QString& appFolder);
