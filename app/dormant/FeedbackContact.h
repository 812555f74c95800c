// Form tests of the feedback dialog's optional contact fields. They only
// catch typing slips; nothing is looked up.
#pragma once

#include <QString>

// One "@" with something before it and a dotted domain after it
// ("a@b.cn"), no white space.
bool IsEmailAddress(const QString& text);
// 6 to 20 digits, optionally after one leading "+".
bool IsPhoneNumber(const QString& text);
