/*
 * Takes HTTP/1.x request text apart and builds it under strict rules, so that a text can mean only
 * one request. ParseHttpRequest splits at the first blank line, checks the request line, then
 * checks each header line with IsHeaderLine, refusing Transfer-Encoding and any Content-Length
 * that differs from the body's length. SplitHeaderLines applies the same header check to
 * caller-supplied blocks, while BuildPostText and JoinRequestTarget assemble POST texts and their
 * targets.
 */
#include "skiff/HttpRequestText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace skiff {
namespace {

// Bounds the header block so that a request text without a blank line is not
// searched line by line to its end.
constexpr size_t kMaxHeaderLines = 200;

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The characters allowed in a header name (an HTTP token).
bool IsTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Tab is the only control character allowed; CR, LF, NUL and DEL all count, which keeps a value
// from ending or splitting a line.
bool HasControl(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

// "Name: value" with a token name and a value free of control characters.
bool IsHeaderLine(const std::string& line, std::string* name)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::all_of(line.begin(), line.begin() + colon, IsTokenChar)) return false;
    if (HasControl(line.substr(colon + 1))) return false;
    if (name) *name = line.substr(0, colon);
    return true;
}

// Skips spaces and tabs on both sides of the value after the first ':', so "Content-Length:  12
// \t" gives "12".
std::string TrimmedValue(const std::string& line)
{
    size_t start = line.find(':') + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    size_t end = line.size();
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return line.substr(start, end - start);
}

// Splits at the first two spaces: a third space lands in the version and fails the comparison.
// Only GET and POST pass, with a target starting with '/', so "GET /a HTTP/1.1" gives method "GET"
// and target "/a".
bool ParseRequestLine(const std::string& line, tagHttpRequest* request)
{
    size_t first = line.find(' ');
    if (first == std::string::npos) return false;
    size_t second = line.find(' ', first + 1);
    if (second == std::string::npos) return false;
    request->method = line.substr(0, first);
    request->target = line.substr(first + 1, second - first - 1);
    std::string version = line.substr(second + 1);
    if (request->method != "POST" && request->method != "GET") return false;
    if (request->target.empty() || request->target[0] != '/' || HasControl(request->target)) return false;
    if (request->target.find(' ') != std::string::npos) return false;
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

// The declared length must be the body that follows; anything else would let
// the text mean two different requests.
bool ContentLengthMatches(const std::string& value, size_t bodyLength)
{
    // Digits only, and at most 19 of them, so stoull cannot overflow, since its limit has 20
    // digits; an empty value, a sign or spaces fail.
    if (value.empty() || value.size() > 19) return false;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::stoull(value) == bodyLength;
}

}  // namespace

std::optional<tagHttpRequest> ParseHttpRequest(const char* bytes, size_t length)
{
    if (bytes == nullptr) return std::nullopt;
    std::string text(bytes, length);
    // A text without a blank line has no end of head and is refused; everything after the first
    // blank line is body.
    size_t headerEnd = text.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return std::nullopt;

    tagHttpRequest request;
    request.body = text.substr(headerEnd + 4);
    std::string head = text.substr(0, headerEnd);
    // With no CR LF in the head, lineEnd is npos, substr takes the whole head as the request line,
    // and the loop reads no header lines.
    size_t lineEnd = head.find("\r\n");
    if (!ParseRequestLine(head.substr(0, lineEnd), &request)) return std::nullopt;

    size_t lines = 0;
    while (lineEnd != std::string::npos) {
        // Each pass reads the line after lineEnd; the last line runs to the end of the head,
        // because the blank-line search already consumed its CR LF.
        if (++lines > kMaxHeaderLines) return std::nullopt;
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        std::string name;
        if (!IsHeaderLine(line, &name)) return std::nullopt;
        // Refused outright, so the body is only ever what follows the blank line.
        if (EqualsNoCase(name, "Transfer-Encoding")) return std::nullopt;
        if (EqualsNoCase(name, "Content-Length") && !ContentLengthMatches(TrimmedValue(line), request.body.size()))
            return std::nullopt;
        // Lines are kept as written, spacing included, and repeated names are all kept.
        request.headerLines.push_back(line);
    }
    return request;
}

std::optional<std::vector<std::string>> SplitHeaderLines(const char* text)
{
    std::vector<std::string> lines;
    // Null gives an empty list rather than nothing, and so does "", since the loop never runs.
    if (text == nullptr) return lines;
    std::string block(text);
    size_t start = 0;
    while (start < block.size()) {
        // Checked before each line, so at most 200 lines pass.
        if (lines.size() >= kMaxHeaderLines) return std::nullopt;
        size_t end = block.find("\r\n", start);
        std::string line = block.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!IsHeaderLine(line, nullptr)) return std::nullopt;
        lines.push_back(line);
        // "A: 1\r\nB: 2\r\n" gives two lines and stops when start reaches the end; "A: 1\r\n\r\n"
        // fails on the empty second line.
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

std::string BuildPostText(const std::string& host, const std::string& target,
                          const std::vector<std::string>& headerLines, const std::string& contentType,
                          const std::string& body)
{
    // Host follows the request line, then the caller's lines, then Content-Type and a
    // Content-Length equal to body.size().
    std::string text = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const std::string& line : headerLines) text += line + "\r\n";
    text += "Content-Type: " + contentType + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return text + body;
}

std::string JoinRequestTarget(const std::string& apiVersion, const std::string& path)
{
    // Strips slashes only at the ends, so "/v2/" gives "v2" and "//" gives "".
    auto trimSlashes = [](const std::string& s) {
        size_t start = s.find_first_not_of('/');
        if (start == std::string::npos) return std::string();
        return s.substr(start, s.find_last_not_of('/') - start + 1);
    };
    std::string target;
    std::string version = trimSlashes(apiVersion);
    if (!version.empty()) target = "/" + version;
    // Only the leading slashes of path are dropped: ("v2/", "//login") gives "/v2/login", and ("",
    // "") gives "/".
    size_t pathStart = path.find_first_not_of('/');
    target += "/" + (pathStart == std::string::npos ? std::string() : path.substr(pathStart));
    return target;
}

}  // namespace skiff
