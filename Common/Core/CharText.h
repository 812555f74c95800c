// String functions over C strings of either character type (char or wchar_t),
// one definition for the narrow and the wide forms both libraries export. A
// null argument gives the empty result each function names. Positions are
// 0-based; -1 means "not found". Only ASCII letters change case.
#pragma once

#include <string>
#include <vector>

namespace BaseCore {

// Remove every leading / trailing / both character that occurs in chars. A null
// s or chars gives ""; an empty chars returns s unchanged.
template <class C>
std::basic_string<C> TrimLeft(const C* s, const C* chars);
template <class C>
std::basic_string<C> TrimRight(const C* s, const C* chars);
template <class C>
std::basic_string<C> Trim(const C* s, const C* chars);
template <class C>
std::basic_string<C> UpperCase(const C* s);
template <class C>
std::basic_string<C> LowerCase(const C* s);

// The non-empty parts between characters that occur in separators. Null or
// empty s, or null separators: no parts; empty separators: s alone.
template <class C>
std::vector<std::basic_string<C>> Split(const C* s, const C* separators);
// First position >= from where sub occurs; -1 also when from + |sub| > |s|.
template <class C>
long LeftPos(const C* s, unsigned from, const C* sub);
// Last position <= from (and <= the last character) where all of sub occurs.
template <class C>
long RightPos(const C* s, unsigned from, const C* sub);
template <class C>
std::basic_string<C> LeftStr(const C* s, unsigned n);
template <class C>
std::basic_string<C> RightStr(const C* s, unsigned n);
// The n characters from pos; "" when pos + n passes the end (never cut short).
template <class C>
std::basic_string<C> SubStr(const C* s, unsigned pos, unsigned n);
// Replaces every occurrence, continuing after each inserted text. Any null
// argument or an empty s gives ""; an empty old, or one longer than s, gives s.
template <class C>
std::basic_string<C> Replace(const C* s, const C* old, const C* with);
// The decimal integer at the start (blanks skipped, sign allowed); 0 if none.
template <class C>
long long ToLongLong(const C* s);

}  // namespace BaseCore
