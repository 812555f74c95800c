// Decoders the tests use to look inside what the library sends: gzip
// inflation and the parts of a multipart body.
#pragma once

#include <zlib.h>

#include <map>
#include <string>

// "" when the stream is not a complete gzip stream.
inline std::string Gunzip(const std::string& compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) return std::string();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[4096];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof(buffer) - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// Part name -> content, and the names in body order.
struct tagFormParts {
    std::map<std::string, std::string> content;
    std::string order;  // names joined by ","
};

inline tagFormParts SplitForm(const std::string& body, const std::string& boundary)
{
    tagFormParts parts;
    const std::string delimiter = "--" + boundary + "\r\n";
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        const size_t nameAt = body.find("name=\"", at) + 6;
        const std::string name = body.substr(nameAt, body.find('"', nameAt) - nameAt);
        const size_t contentAt = body.find("\r\n\r\n", at) + 4;
        size_t next = body.find("\r\n--" + boundary, contentAt);
        parts.content[name] = body.substr(contentAt, next - contentAt);
        parts.order += (parts.order.empty() ? "" : ",") + name;
        at = body.find(delimiter, next);
    }
    return parts;
}

// The value of a header line of a request or reply head.
inline std::string HeaderValue(const std::string& head, const std::string& name)
{
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return std::string();
    const size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}
