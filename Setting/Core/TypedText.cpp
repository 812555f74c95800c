/*
 * Turns typed values into text and back. Integers are read in base 10. Doubles are read through
 * the "C" locale, so the decimal point never follows the process locale. Only "0" and "false" in
 * any letter case count as false.
 */
#include "TypedText.h"

#include <locale.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cwchar>

namespace SettingCore {
namespace {

locale_t ClassicLocale()
{
    // Made once on first use and shared by every later call.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
}

template <class Char>
bool IsFalseTextT(const Char* text)
{
    // Only a lone "0" is false; "00" fails at the word loop, whose first letter is 'f'.
    if (text[0] == '0' && text[1] == 0) return true;
    const char* word = "false";
    for (; *word != 0; ++word, ++text) {
        Char c = *text;
        // Only ASCII letters fold, so "FALSE" and "False" match while other characters are
        // compared unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<Char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    // "falsey" matches all five letters but is refused here because its 'y' is not the end.
    return *text == 0;
}

}  // namespace

long long ParseInteger(const char* text) { return std::strtoll(text, nullptr, 10); }
long long ParseInteger(const wchar_t* text) { return std::wcstoll(text, nullptr, 10); }

double ParseDouble(const char* text) { return strtod_l(text, nullptr, ClassicLocale()); }
double ParseDouble(const wchar_t* text) { return wcstod_l(text, nullptr, ClassicLocale()); }

bool IsFalseText(const char* text) { return IsFalseTextT(text); }
bool IsFalseText(const wchar_t* text) { return IsFalseTextT(text); }

std::string FormatInteger(long long value) { return std::to_string(value); }

std::string FormatDouble(double value)
{
    // "%f" of the largest double is 309 digits, a sign, a point and 6 decimals.
    std::array<char, 400> text;
    // Fixed form with six decimals, so 1.5 gives "1.500000"; result.ptr marks where the written
    // text ends.
    auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return std::string(text.data(), result.ptr);
}

}  // namespace SettingCore
