/*
 * Wraps text in an inline-styled span. Colour gives Warning its own colour, and Figure or any
 * other value gets the blue.
 */
#include "RichTextAccent.h"

namespace {

QLatin1String Colour(eTextAccent accent)
{
    switch (accent) {
    case eTextAccent::Warning: return QLatin1String("#FF4F4F");
    case eTextAccent::Figure: break;
    }
    return QLatin1String("#178EF0");
}

}  // namespace

QString Accented(const QString& text, eTextAccent accent)
{
    return QStringLiteral("<span style='color:%1;'>%2</span>").arg(Colour(accent), text);
}
