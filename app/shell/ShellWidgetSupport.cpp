/*
 * Small helpers shared by the shell's widgets: restyling through dynamic properties, a fixed look
 * for task progress, resource paths beside the executable and configuration texts from
 * CAppSetting. The texts are empty when no setting object exists.
 */
#include "ShellWidgetSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QWidget>

#include "CAppSetting.h"

const char kShellFontFamily[] = "Microsoft YaHei";

void updateStyle(QWidget* widget, const QString& name, const QVariant& value)
{
    if (widget == nullptr) return;
    // Unpolishing before the property change and polishing after it makes the style sheet match
    // its selectors against the new value. Setting the property alone keeps the old look.
    widget->style()->unpolish(widget);
    widget->setProperty(name.toLocal8Bit().constData(), value);
    widget->style()->polish(widget);
    widget->update();
}

void StyleTaskProgress(QProgressBar* bar, QLabel* tips)
{
    bar->setFixedWidth(280);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setObjectName("buildProgressbar");
    tips->setObjectName("buildDataTreeTipsLabel");
}

QString ShellResourcePath(const char* relativePath)
{
    return QCoreApplication::applicationDirPath() + QString::fromUtf8(relativePath);
}

QString ShellProductName()
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    return setting ? QString::fromStdString(setting->m_productName) : QString();
}

QString ShellContactsUsUrl()
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    return setting ? QString::fromStdString(setting->m_contactsUsUrl) : QString();
}

std::wstring GetWStringFromAppSetting(const std::string& value)
{
    // toStdWString gives one element per code point only where wchar_t is four bytes, and the
    // assertion stops builds where it is not.
    static_assert(sizeof(wchar_t) == 4, "wide characters hold whole code points");
    return QString::fromUtf8(value.c_str()).toStdWString();
}
