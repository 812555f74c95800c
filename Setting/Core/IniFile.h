// Lines of the INI settings files. White space is the bytes 9 to 13 and 32.
// After trimming, a line is blank, a comment (first character "#" or ";"), a
// section header (at least three characters between and including "[" and
// "]"), a key line (holding "="), or something else, which is ignored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "IniText.h"

namespace SettingCore {

struct IniLineHandlers {
    // The text between the brackets, without white space next to them.
    std::function<void(std::string_view name)> onHeader;
    // The key without trailing and the value without leading white space.
    std::function<void(std::string_view key, std::string_view value)> onKeyLine;
};

// Reads the file line by line, a line feed ending each line. False when it
// cannot be opened; a read error ends the file where it happened.
bool ReadIniFile(const std::string& path, const IniLineHandlers& handlers);

// The whole file text: per section "[name]" and per key "key=value", each on
// its own line, in the order of the maps. encode(text, field) gives a text's
// file form or nothing; nothing for any text gives nothing for the file.
template <class Sections, class Encode>
std::optional<std::string> FormatIniFile(const Sections& sections, Encode encode)
{
    std::string file;
    for (const auto& section : sections) {
        std::optional<std::string> name = encode(section.first, eIniField::Name);
        if (!name) return std::nullopt;
        // An empty name needs a blank to keep the header three characters long.
        file += "[" + (name->empty() ? std::string(" ") : *name) + "]\n";
        for (const auto& key : section.second) {
            std::optional<std::string> keyText = encode(key.first, eIniField::Key);
            std::optional<std::string> valueText = encode(key.second, eIniField::Value);
            if (!keyText || !valueText) return std::nullopt;
            file += *keyText + "=" + *valueText + "\n";
        }
    }
    return file;
}

}  // namespace SettingCore
