/*
 * Holds a sleep, a case-insensitive wildcard matcher, a substring replacer and a decimal
 * formatter, none depending on another.
 */
#include "XloUtil.h"

#include <cctype>
#include <chrono>
#include <thread>

namespace xlo {

void SleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WildcardMatch(const std::string& pattern, const std::string& text)
{
    // Greedy match that backs up to the last "*": linear in practice, never
    // exponential as plain recursion would be.
    size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    auto same = [](char a, char b) {
        return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
    };
    // Example: "a*c" against "abc". The a's match; "*" records star 1 and resume 1; "c" fails on
    // "b", so the match retries from t 2; "c" then matches and the pattern is used up.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], text[t])))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    std::string result;
    size_t start = 0;
    // Matches do not overlap: "aaa" with "aa" replaced by "x" gives "xa". An empty from returns
    // text unchanged.
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, start)) {
        result.append(text, start, hit - start);
        result += to;
        start = hit + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

std::string DecimalText(uint64_t value) { return std::to_string(value); }

}  // namespace xlo
