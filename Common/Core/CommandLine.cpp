/*
 * A three-state scanner walks the line once, building the current argument in a string and pushing
 * it when a blank or a closing quote ends it.
 */
#include "Core/CommandLine.h"

namespace BaseCore {

int ParseCommandLine(std::string_view line, std::vector<std::string>& args)
{
    enum class eState { Normal, Quoted, Escaped };
    args.clear();
    std::string current;
    eState state = eState::Normal;
    eState beforeEscape = eState::Normal;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        switch (state) {
        case eState::Normal:
            if (c == ' ') {
                if (!current.empty()) args.push_back(std::move(current));
                current.clear();
            } else if (c == '"' && current.empty()) {
                state = eState::Quoted;
            } else if (c == '\\') {
                beforeEscape = eState::Normal;
                state = eState::Escaped;
            } else {
                current += c;
            }
            break;
        case eState::Quoted:
            if (c == '\\') {
                beforeEscape = eState::Quoted;
                state = eState::Escaped;
            } else if (c == '"' && (i + 1 == line.size() || line[i + 1] == ' ')) {
                args.push_back(std::move(current));  // kept even when empty
                current.clear();
                state = eState::Normal;
            } else {
                current += c;
            }
            break;
        case eState::Escaped:
            // The escape drops its backslash only before a backslash or a quote, so \n stays as
            // two characters while \" gives a quote.
            if (c != '\\' && c != '"') current += '\\';
            current += c;
            // Returns to the state the backslash came from, so an escaped quote inside a group
            // does not end it.
            state = beforeEscape;
            break;
        }
    }
    // A backslash at the very end has nothing to escape and is kept.
    if (state == eState::Escaped) current += '\\';
    // An unclosed quoted group is still pushed as an argument unless it is empty.
    if (!current.empty()) args.push_back(std::move(current));
    return static_cast<int>(args.size());
}

}  // namespace BaseCore
