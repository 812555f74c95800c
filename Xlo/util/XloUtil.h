// Text and time helpers of the telemetry library.
#pragma once

#include <cstdint>
#include <string>

namespace xlo {

// A time-out that waits without limit.
constexpr unsigned kXloInfinite = 0xFFFFFFFF;

void SleepMs(unsigned ms);
// Case-insensitive; "*" matches any run of characters, "?" one character.
bool WildcardMatch(const std::string& pattern, const std::string& text);
// Every occurrence of from, left to right, resumed after each replacement.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
std::string DecimalText(uint64_t value);

}  // namespace xlo
