// A complete HTTP/1.x request text taken apart, so that it is replayed through
// the HTTP client instead of being written to a socket as it stands, and the
// request texts the access object builds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace skiff {

struct tagHttpRequest {
    std::string method;                    // "GET" or "POST"
    std::string target;                    // origin form: starts with "/"
    std::vector<std::string> headerLines;  // "Name: value", without CR LF
    std::string body;
};

// Nothing when the text is malformed: a request line other than
// "METHOD /target HTTP/1.x", a header line without a name and ":", a CR or LF
// inside a line, a Transfer-Encoding header or a Content-Length that is not
// the length of the body.
std::optional<tagHttpRequest> ParseHttpRequest(const char* bytes, size_t length);

// The lines of a block of "Name: value\r\n" lines (the last CR LF may be
// missing); nothing when a line is not a header line or holds a lone CR or LF.
// Null or empty text gives no lines.
std::optional<std::vector<std::string>> SplitHeaderLines(const char* text);

// "POST target HTTP/1.1" with Host, the extra header lines, Content-Type and
// Content-Length, then the body.
std::string BuildPostText(const std::string& host, const std::string& target,
                          const std::vector<std::string>& headerLines, const std::string& contentType,
                          const std::string& body);

// "/" + apiVersion + path, each slash between them once; an empty version is
// left out.
std::string JoinRequestTarget(const std::string& apiVersion, const std::string& path);

}  // namespace skiff
