// The text of a sealed POST request to the maker's servers: header lines and
// a multipart body with the sealed fields, the application's identity, the
// machine identifier and optionally one file. The library builds it for its
// callers and the sender program for each report it delivers.
#pragma once

#include <optional>
#include <string>

namespace xlo {

struct tagRequestFields {
    std::string host;
    std::string urlPath;
    std::string sdkVersion;
    std::string userAgent;
    std::string sandbox;
    std::string clientTime;
    std::string signature;
    std::string applicationId;
    std::string version;
    std::string mid;
    std::string data;
    std::string liveId;
    std::string tripId;
    std::string clientType;
    std::string file;  // consumed: deleted once the text is built
};

class CRequestText {
public:
    // Nothing when a header value holds CR or LF, or the file cannot be read
    // whole. The file is deleted in every case.
    static std::optional<std::string> Build(const tagRequestFields& fields);
};

}  // namespace xlo
