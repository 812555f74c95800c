/*
 * Defines each string function once as a template over the character type and instantiates it for
 * char and wchar_t at the end. Most functions view the input as a basic_string_view, search it
 * with the find family and return a new string, so the caller's text is never changed.
 */
#include "Core/CharText.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string_view>

namespace BaseCore {

namespace {

template <class C>
using View = std::basic_string_view<C>;
template <class C>
using Text = std::basic_string<C>;

// Shifts only 'a'..'z' by the ASCII distance; every other value, accented letters included, comes
// back unchanged.
template <class C>
C AsciiUpper(C c)
{
    return (c >= C('a') && c <= C('z')) ? static_cast<C>(c - C('a') + C('A')) : c;
}

template <class C>
C AsciiLower(C c)
{
    return (c >= C('A') && c <= C('Z')) ? static_cast<C>(c - C('A') + C('a')) : c;
}

template <class C, class Change>
Text<C> ChangeLetters(const C* s, Change change)
{
    // A null string becomes an empty one before the per-character change, so UpperCase(nullptr)
    // gives "".
    Text<C> out = s ? Text<C>(s) : Text<C>();
    std::transform(out.begin(), out.end(), out.begin(), change);
    return out;
}

// Base 10 with leading blanks and a sign accepted; parsing stops at the first non-digit, so "
// -42x" gives -42 and text with no digits gives 0.
long long ParseLongLong(const char* s) { return std::strtoll(s, nullptr, 10); }
long long ParseLongLong(const wchar_t* s) { return std::wcstoll(s, nullptr, 10); }

}  // namespace

template <class C>
Text<C> TrimLeft(const C* s, const C* chars)
{
    if (!s || !chars) return Text<C>();
    View<C> text(s);
    // An empty chars finds position 0 and keeps the whole text; a text made only of chars has no
    // such position and gives "".
    size_t first = text.find_first_not_of(chars);
    return first == View<C>::npos ? Text<C>() : Text<C>(text.substr(first));
}

template <class C>
Text<C> TrimRight(const C* s, const C* chars)
{
    if (!s || !chars) return Text<C>();
    View<C> text(s);
    size_t last = text.find_last_not_of(chars);
    // last + 1 turns the index of the final kept character into a length: for "ab  " with chars "
    // ", last is 1 and the result is "ab".
    return last == View<C>::npos ? Text<C>() : Text<C>(text.substr(0, last + 1));
}

template <class C>
Text<C> Trim(const C* s, const C* chars)
{
    if (!s || !chars) return Text<C>();
    // Trims the right first, then the left of that copy; the two passes look at the same chars, so
    // either order gives the same text.
    return TrimLeft(TrimRight(s, chars).c_str(), chars);
}

template <class C>
Text<C> UpperCase(const C* s)
{
    return ChangeLetters(s, AsciiUpper<C>);
}

template <class C>
Text<C> LowerCase(const C* s)
{
    return ChangeLetters(s, AsciiLower<C>);
}

template <class C>
std::vector<Text<C>> Split(const C* s, const C* separators)
{
    std::vector<Text<C>> parts;
    if (!s || !*s || !separators) return parts;
    View<C> text(s);
    View<C> cuts(separators);
    for (size_t start = 0; start < text.size();) {
        // A missing separator makes end npos, clamped to the size so that start = end + 1 ends the
        // loop; with empty separators the whole text is one part.
        size_t end = cuts.empty() ? text.size() : std::min(text.find_first_of(cuts, start), text.size());
        // Adjacent separators give end == start and no part, so "a,,b" split at "," gives "a" and
        // "b".
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

template <class C>
long LeftPos(const C* s, unsigned from, const C* sub)
{
    if (!s || !*s || !sub || !*sub) return -1;
    View<C> text(s);
    View<C> needle(sub);
    // Written as a subtraction so from + needle size cannot overflow; a needle that cannot fit
    // after from answers -1 without searching.
    if (from > text.size() || needle.size() > text.size() - from) return -1;
    size_t pos = text.find(needle, from);
    return pos == View<C>::npos ? -1 : static_cast<long>(pos);
}

template <class C>
long RightPos(const C* s, unsigned from, const C* sub)
{
    if (!s || !*s || !sub || !*sub) return -1;
    View<C> text(s);
    View<C> needle(sub);
    if (needle.size() > text.size()) return -1;
    // The backward search starts no later than the last place the whole needle fits, so a from
    // past the end is capped: "abcab", "ab", from 10 starts at 3 and finds 3.
    size_t pos = text.rfind(needle, std::min<size_t>(from, text.size() - needle.size()));
    return pos == View<C>::npos ? -1 : static_cast<long>(pos);
}

template <class C>
Text<C> LeftStr(const C* s, unsigned n)
{
    if (!s || n == 0) return Text<C>();
    // substr clamps n to the length, so an n larger than the text returns all of it.
    return Text<C>(View<C>(s).substr(0, n));
}

template <class C>
Text<C> RightStr(const C* s, unsigned n)
{
    if (!s || n == 0) return Text<C>();
    View<C> text(s);
    // Takes min(n, size) characters off the end: "hello" with n 3 starts at 2 and gives "llo"; an
    // n beyond the size gives the whole text.
    return Text<C>(text.substr(text.size() - std::min<size_t>(n, text.size())));
}

template <class C>
Text<C> SubStr(const C* s, unsigned pos, unsigned n)
{
    if (!s || !*s) return Text<C>();
    View<C> text(s);
    // A span that passes the end gives "" rather than a shorter string: "hello" with pos 3 and n 3
    // gives "".
    if (pos > text.size() || n > text.size() - pos) return Text<C>();
    return Text<C>(text.substr(pos, n));
}

template <class C>
Text<C> Replace(const C* s, const C* old, const C* with)
{
    if (!s || !*s || !old || !with) return Text<C>();
    View<C> text(s);
    View<C> from(old);
    if (from.empty() || from.size() > text.size()) return Text<C>(text);
    Text<C> out;
    size_t start = 0;
    // Each search resumes after the replaced match, never inside the inserted text, so replacing
    // "a" by "aa" in "aa" gives "aaaa" and ends.
    for (size_t pos = text.find(from); pos != View<C>::npos; pos = text.find(from, start)) {
        out.append(text.substr(start, pos - start)).append(with);
        start = pos + from.size();
    }
    // Appends the tail after the last match, or the whole text when nothing matched.
    return out.append(text.substr(start));
}

template <class C>
long long ToLongLong(const C* s)
{
    return s ? ParseLongLong(s) : 0;
}

// The two character types the libraries export.
#define BASECORE_CHAR_TEXT(C)                                \
    template Text<C> TrimLeft(const C*, const C*);           \
    template Text<C> TrimRight(const C*, const C*);          \
    template Text<C> Trim(const C*, const C*);               \
    template Text<C> UpperCase(const C*);                    \
    template Text<C> LowerCase(const C*);                    \
    template std::vector<Text<C>> Split(const C*, const C*); \
    template long LeftPos(const C*, unsigned, const C*);     \
    template long RightPos(const C*, unsigned, const C*);    \
    template Text<C> LeftStr(const C*, unsigned);            \
    template Text<C> RightStr(const C*, unsigned);           \
    template Text<C> SubStr(const C*, unsigned, unsigned);   \
    template Text<C> Replace(const C*, const C*, const C*);  \
    template long long ToLongLong(const C*);

// Only these two instantiations exist, so a call with any other character type finds no definition
// at link time.
BASECORE_CHAR_TEXT(char)
BASECORE_CHAR_TEXT(wchar_t)

}  // namespace BaseCore
