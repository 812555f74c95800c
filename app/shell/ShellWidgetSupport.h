// What the shell's widgets and the pages share: the restyle step behind the
// style sheet's dynamic properties, the pictures beside the executable and
// the texts of the application configuration.
#pragma once

#include <QString>
#include <QVariant>

#include <string>

class QLabel;
class QProgressBar;
class QWidget;

// Self-painted widgets draw their texts in this family.
extern const char kShellFontFamily[];

// Sets a dynamic property and makes the style sheet evaluate its selectors
// again (unpolish, set, polish, update). A null widget is left alone.
void updateStyle(QWidget* widget, const QString& name, const QVariant& value);

// The look of the dialogs that follow an engine task: a 280-pixel bar
// without text from 0 to 100 and the tip below or above it.
void StyleTaskProgress(QProgressBar* bar, QLabel* tips);

// The application folder followed by relativePath ("/Resources/...").
QString ShellResourcePath(const char* relativePath);

// PRODUCT_NAME and CONTACTS_US_URL of the application configuration; empty
// while the configuration has not been read.
QString ShellProductName();
QString ShellContactsUsUrl();

// A UTF-8 value of the configuration as wide characters, one per code point,
// as the web-page opener takes it.
std::wstring GetWStringFromAppSetting(const std::string& value);
