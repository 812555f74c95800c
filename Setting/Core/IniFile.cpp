/*
 * Reads an INI file through OpenForReading and getline and passes each line to HandleLine.
 * HandleLine trims the line at both ends with the same six white-space bytes. It skips blanks and
 * comments, and gives section headers and key lines to the caller's two handlers. A line that is
 * neither a header nor holds "=" reaches no handler.
 */
#include "IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SettingsFile.h"

namespace SettingCore {
namespace {

// Bytes 9 to 13 and 32, matching the white space named by the header.
constexpr std::string_view kWhiteSpace = "\t\n\v\f\r ";

std::string_view TrimLeft(std::string_view text)
{
    size_t first = text.find_first_not_of(kWhiteSpace);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text)
{
    size_t last = text.find_last_not_of(kWhiteSpace);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

void HandleLine(std::string_view line, const IniLineHandlers& handlers)
{
    line = TrimRight(TrimLeft(line));
    if (line.empty() || line[0] == '#' || line[0] == ';') return;
    // The length check makes "[]" fall through to the key-line test, where it has no "=" and is
    // dropped, while "[=]" is a header with the name "=".
    if (line.size() >= 3 && line.front() == '[' && line.back() == ']') {
        handlers.onHeader(TrimRight(TrimLeft(line.substr(1, line.size() - 2))));
        return;
    }
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    // For "  key = value  " the handler gets "key" and "value"; a line "=x" gives an empty key,
    // which the handler must reject itself.
    handlers.onKeyLine(TrimRight(line.substr(0, equals)), TrimLeft(line.substr(equals + 1)));
}

// getline's buffer, grown by getline and reused for every line.
struct LineBuffer {
    char* data = nullptr;
    size_t capacity = 0;
    ~LineBuffer() { std::free(data); }
};

}  // namespace

bool ReadIniFile(const std::string& path, const IniLineHandlers& handlers)
{
    FilePtr file = OpenForReading(path);
    if (!file) return false;
    LineBuffer line;
    ssize_t length;
    // getline returns -1 both at end of file and on error, so either ends the loop and the
    // function still returns true.
    while ((length = getline(&line.data, &line.capacity, file.get())) >= 0) {
        // The texts are C strings: a zero byte ends the line's text.
        HandleLine(std::string_view(line.data, strnlen(line.data, static_cast<size_t>(length))), handlers);
    }
    return true;
}

}  // namespace SettingCore
