/*
 * Scans the text once, tracking the argument being built, whether any character has been taken for
 * it, and whether it opened with a quote. Only a space separates arguments, and a quote opens one
 * only at its start. Example: run "a b" c\"d gives run, a b and c"d, and "" gives one empty
 * argument.
 */
#include "CommandLine.h"

namespace xlo {

size_t SplitCommandLine(const std::string& text, std::vector<std::string>& args)
{
    args.clear();
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash before any other character stays: "\d" keeps both characters. A final
        // backslash is plain text.
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next != '\\' && next != '"') current += c;
            current += next;
            inArgument = true;
            continue;
        }
        if (quoted) {
            if (c == '"' && (i + 1 == text.size() || text[i + 1] == ' ')) {
                // A closing quote ends the argument, even an empty one.
                args.push_back(current);
                current.clear();
                quoted = inArgument = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ') {
            if (!current.empty()) args.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"' && !inArgument) {
            quoted = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (!current.empty()) args.push_back(current);
    return args.size();
}

}  // namespace xlo
