/*
 * Turns a parsed sender message into the HTTP request text to post. An analytics batch is put
 * together here as a form POST. A report's attachment is first checked as an archive of this
 * user's own, and the report is then handed field by field to CRequestText::Build. A refused
 * message yields nothing and is not posted.
 */
#include "CSenderRequest.h"

#include <sys/stat.h>
#include <unistd.h>

#include "CMessageBuilder.h"
#include "CRequestText.h"
#include "XloUtil.h"

namespace xlo {

namespace {

// A value holding CR or LF could end its header line and start another, so such values are
// refused.
bool IsHeaderSafe(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

std::optional<std::string> AnalyticsText(const tagSenderMessage& message)
{
    const std::string& path = message.Field(TagPath);
    const std::string& host = message.Field(TagHost);
    const std::string& agent = message.Field(TagUserAgent);
    // A blank in the path would split the request line into more than its three parts.
    if (!IsHeaderSafe(path) || !IsHeaderSafe(host) || !IsHeaderSafe(agent) || path.find(' ') != std::string::npos) {
        return std::nullopt;
    }
    const std::string& body = message.Field(TagData);
    return "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + agent +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + DecimalText(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

bool CSenderRequest::IsOwnArchive(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The length of at least five makes "/.zip" the shortest path allowed. The leading "/"
    // requires an absolute path.
    if (path.empty() || path[0] != '/' || slash == std::string::npos || path.size() < 5 ||
        path.compare(path.size() - 4, 4, ".zip") != 0) {
        return false;
    }
    struct stat file {};
    struct stat folder {};
    // lstat does not follow links, so a symbolic link fails the regular-file test instead of
    // reaching its target.
    if (lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != geteuid()) return false;
    // For a file right under the root, such as "/a.zip" with slash 0, the folder checked is "/"
    // itself.
    const std::string parent = path.substr(0, slash == 0 ? 1 : slash);
    if (lstat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid()) return false;
    return (folder.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::optional<std::string> CSenderRequest::Build(const tagSenderMessage& message)
{
    if (message.kind == eSenderMessageKind::Analytics) return AnalyticsText(message);
    if (message.kind != eSenderMessageKind::Report) return std::nullopt;
    tagRequestFields fields;
    fields.file = message.Field(TagFile);
    // An empty file field means a report without an attachment, and it passes. A named file that
    // fails the check refuses the message before anything is removed.
    if (!fields.file.empty() && !IsOwnArchive(fields.file)) return std::nullopt;
    fields.host = message.Field(TagHost);
    fields.urlPath = message.Field(TagPath);
    if (fields.urlPath.find(' ') != std::string::npos) {
        if (!fields.file.empty()) unlink(fields.file.c_str());
        return std::nullopt;
    }
    fields.sdkVersion = message.Field(TagSdkVersion);
    fields.userAgent = message.Field(TagUserAgent);
    fields.sandbox = message.Field(TagSandbox);
    fields.clientTime = message.Field(TagClientTime);
    fields.signature = message.Field(TagSignature);
    fields.applicationId = message.Field(TagApplicationId);
    fields.version = message.Field(TagApplicationVersion);
    fields.mid = message.Field(TagMachineId);
    fields.data = message.Field(TagData);
    fields.liveId = message.Field(TagLiveId);
    fields.tripId = message.Field(TagTripId);
    fields.clientType = message.Field(TagClientType);
    return CRequestText::Build(fields);
}

}  // namespace xlo
