/*
 * Parses the update check reply with CSupportExchange::ParseObject and maps its status onto the
 * latest record's flags. Only when an update is flagged does it copy the text members into latest,
 * and then one new record per history element. FillRecord serves both paths. Only history
 * descriptions pass through Paragraphs, which splits on line breaks and escapes each non-empty
 * line.
 */
#include "ReadUpdateData.h"

#include <json/value.h>

#include <QString>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "CSupportExchange.h"

namespace {

std::string Paragraphs(const std::string& text)
{
    std::string html;
    size_t start = 0;
    // The loop runs while start is still within size. "a\r\nb" gives the pieces "a", "" and "b",
    // which become <p>a</p><p>b</p> because empty pieces are dropped.
    while (start <= text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Server text is shown as text, never as markup.
        if (!piece.empty()) html += "<p>" + QString::fromStdString(piece).toHtmlEscaped().toStdString() + "</p>";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return html;
}

bool ReadText(const Json::Value& from, const char* name, std::string& to)
{
    if (!from.isMember(name)) return false;
    to = from[name].asString();
    return true;
}

// The present members of a version record, each read as text: a member of
// another type (an array, an object) throws.
void FillRecord(const Json::Value& from, UpdateInformation& record, bool paragraphs)
{
    ReadText(from, "version", record.version);
    if (ReadText(from, "description", record.description) && paragraphs) {
        record.description = Paragraphs(record.description);
    }
    ReadText(from, "online_time", record.onlineTime);
    ReadText(from, "md5", record.md5);
    std::string size;
    // Like "%lld": leading digits of a decimal number, 0 when there are none.
    if (ReadText(from, "size", size)) record.size = std::strtoll(size.c_str(), nullptr, 10);
    ReadText(from, "url", record.url);
}

void SetFlags(int64_t status, UpdateInformation& latest)
{
    switch (status) {
    case 0:
        latest.forceUpdate = false;
        latest.hasUpdate = false;
        break;
    case 1:
        latest.forceUpdate = false;
        latest.hasUpdate = true;
        break;
    case 2:
        latest.forceUpdate = true;
        latest.hasUpdate = true;
        break;
    default: break;  // an unknown status changes nothing
    }
}

}  // namespace

bool ReadUpdateData(const std::string& text, UpdateInformation& latest, std::vector<UpdateInformation*>& history)
{
    Json::Value root;
    if (!CSupportExchange::ParseObject(text, root)) return false;
    // Status 0 clears both flags, 1 sets hasUpdate only, and 2 sets both. Without status, or with
    // another value, the flags keep whatever the caller set.
    if (root.isMember("status")) SetFlags(root["status"].asInt64(), latest);
    if (!latest.hasUpdate) return true;
    FillRecord(root, latest, false);
    if (!root.isMember("history")) return true;
    const Json::Value& versions = root["history"];
    if (!versions.isArray()) throw std::runtime_error("update history is not a list");
    for (const Json::Value& element : versions) {
        // Reserving before the new means push_back cannot reallocate and throw while it holds a
        // freshly allocated record.
        history.reserve(history.size() + 1);
        history.push_back(new UpdateInformation());
        FillRecord(element, *history.back(), true);
    }
    return true;
}
