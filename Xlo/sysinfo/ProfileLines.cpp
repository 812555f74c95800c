/*
 * Parses the text of system profiles. ForEachProfileLine cuts the text at newlines and hands each
 * indented "key: value" line to a callback. ReadHardwareProfile collects processor and memory
 * values from every line, while ReadDisplayChipset stops at the first chipset line.
 */
#include "ProfileLines.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace xlo {

namespace {

// Bounds of the values taken, as the report fields hold them.
constexpr size_t kMaxNameChars = 128;
constexpr size_t kMaxShortChars = 32;
// One profile read takes at most this many characters of a line.
constexpr size_t kMaxLineChars = 1023;

// Calls take(key, value) for every profile line until it answers false.
template <typename Take>
void ForEachProfileLine(const std::string& profile, Take take)
{
    size_t start = 0;
    while (start < profile.size()) {
        size_t end = profile.find('\n', start);
        if (end == std::string::npos) end = profile.size();
        // Beyond kMaxLineChars the rest of a long line is dropped, not read as a new line. A last
        // line without a newline ends at the end of the text.
        std::string line = profile.substr(start, std::min(end - start, kMaxLineChars));
        start = end + 1;
        std::string key, value;
        if (SplitProfileLine(line, key, value) && !take(key, value)) return;
    }
}

// atoi without its overflow: the leading number, held to the int range.
int32_t LeadingNumber(const std::string& text)
{
    // strtoll stops at the first non-digit, so "16 GB" gives 16 and text without a number gives 0.
    long long number = strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

}  // namespace

bool SplitProfileLine(const std::string& line, std::string& key, std::string& value)
{
    size_t keyStart = line.find_first_not_of(' ');
    // keyStart 0 means there is no leading blank, and npos means the line holds only blanks;
    // neither is taken. For example, "      Memory: 16 GB\r" gives key "Memory" and value "16 GB".
    if (keyStart == 0 || keyStart == std::string::npos) return false;
    size_t colon = line.find(':', keyStart);
    if (colon == std::string::npos || colon == keyStart) return false;
    // Blanks between the key and the colon stay in the key, so "Memory :" would not match
    // "Memory".
    key = line.substr(keyStart, colon - keyStart);
    size_t valueStart = line.find_first_not_of(' ', colon + 1);
    value = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    return true;
}

HardwareFacts ReadHardwareProfile(const std::string& profile)
{
    std::string name, speed, cores, memory;
    ForEachProfileLine(profile, [&](const std::string& key, const std::string& value) {
        if (key == "Processor Name") name = value.substr(0, kMaxNameChars);
        if (key == "Processor Speed") speed = value.substr(0, kMaxShortChars);
        if (key == "Total Number of Cores") cores = value.substr(0, kMaxShortChars);
        if (key == "Memory") memory = value.substr(0, kMaxShortChars);
        return true;
    });
    HardwareFacts facts;
    facts.processorModel = speed.empty() || name.empty() ? speed + name : speed + " " + name;
    facts.processorCores = LeadingNumber(cores);
    facts.memoryMB = LeadingNumber(memory);
    // "16 GB" becomes 16 * 1024 = 16384 MB.
    if (memory.find("GB") != std::string::npos) facts.memoryMB *= 1024;
    return facts;
}

std::string ReadDisplayChipset(const std::string& profile)
{
    std::string chipset;
    ForEachProfileLine(profile, [&](const std::string& key, const std::string& value) {
        if (key != "Chipset Model") return true;
        chipset = value.substr(0, kMaxNameChars);
        return false;
    });
    return chipset;
}

}  // namespace xlo
