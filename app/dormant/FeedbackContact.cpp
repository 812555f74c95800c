/*
 * Each pattern is compiled once, on the first call, and reused by later calls.
 */
#include "FeedbackContact.h"

#include <QRegularExpression>

bool IsEmailAddress(const QString& text)
{
    static const QRegularExpression kForm(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return kForm.match(text).hasMatch();
}

bool IsPhoneNumber(const QString& text)
{
    // For example, "+123456" matches, while "12345" has only five digits and fails.
    static const QRegularExpression kForm(QStringLiteral("^\\+?[0-9]{6,20}$"));
    return kForm.match(text).hasMatch();
}
