/*
 * Builds the full text of the POST request. Header values are checked for CR and LF, the nine form
 * fields go in as text parts with the optional file part, and the prepared form fixes the
 * Content-Length. The body chunks are then appended behind the header lines.
 */
#include "CRequestText.h"

#include "CMultipartForm.h"
#include "XloUtil.h"

namespace xlo {

namespace {

bool IsHeaderSafe(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::optional<std::string> CRequestText::Build(const tagRequestFields& fields)
{
    CMultipartForm form;
    // The file is handed to the form first, so the form's destructor deletes it on every return.
    // An empty path adds no part.
    form.AddFile("file", fields.file);
    for (const std::string* value :
         {&fields.host, &fields.urlPath, &fields.sdkVersion, &fields.userAgent, &fields.sandbox}) {
        // A CR or LF in a value could end a header line early and inject lines of its own.
        if (!IsHeaderSafe(*value)) return std::nullopt;
    }
    form.AddText("client_time", fields.clientTime);
    form.AddText("signature", fields.signature);
    form.AddText("app_id", fields.applicationId);
    form.AddText("version", fields.version);
    form.AddText("mid", fields.mid);
    form.AddText("data", fields.data);
    form.AddText("live_id", fields.liveId);
    form.AddText("trip_id", fields.tripId);
    // Empty fields still become parts with empty content.
    form.AddText("client_type", fields.clientType);
    // Fails when a file part cannot be read whole; the headers below depend on the length fixed
    // here.
    if (!form.Prepare()) return std::nullopt;

    std::string text = "POST " + fields.urlPath + " HTTP/1.1\r\n";
    text += "Host: " + fields.host + "\r\n";
    text += "Sdk-Version: " + fields.sdkVersion + "\r\n";
    text += "User-Agent: " + fields.userAgent + "\r\n";
    text += "Sandbox: " + fields.sandbox + "\r\n";
    text += "Accept: application/json\r\n";
    text += "Content-Type: multipart/form-data; boundary=" + form.GetBoundary() + "\r\n";
    text += "Content-Length: " + DecimalText(form.GetLength()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    // Reserving room for the whole body avoids repeated growth while the chunks are appended.
    text.reserve(text.size() + form.GetLength());
    std::string chunk;
    while (form.NextChunk(chunk)) text += chunk;
    return text;
}

}  // namespace xlo
