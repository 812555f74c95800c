// The multipart body and the request text around it: parts in name order,
// a Content-Length that is the body's length, a file part that carries
// exactly the bytes read and is deleted afterwards.
#include "CMultipartForm.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "../support/XloTestCodecs.h"
#include "CRequestText.h"
#include "TestFolder.h"

namespace {

using namespace xlo;

// Concatenates chunks until NextChunk returns false. The result is compared with GetLength, so
// Drain must follow Prepare.
std::string Drain(CMultipartForm& form)
{
    std::string body;
    std::string chunk;
    while (form.NextChunk(chunk)) body += chunk;
    return body;
}

// A full set of request fields with no file; tests copy it and change single members.
tagRequestFields Fields()
{
    tagRequestFields fields;
    fields.host = "telemetry.example";
    fields.urlPath = "/v1/report/install";
    fields.sdkVersion = "2.0.0.1";
    fields.userAgent = "Drunel/2.0.0.1";
    fields.sandbox = "False";
    fields.clientTime = "1700000000000";
    fields.signature = "sig";
    fields.applicationId = "app";
    fields.version = "1.0";
    fields.mid = "mid";
    fields.data = "sealed";
    fields.tripId = "TRIP";
    fields.clientType = "mac_app";
    return fields;
}

// A name added twice keeps its later value and appears once. Parts are sorted by name, so "app"
// comes before "app_id".
TEST(CMultipartFormTest, PartsComeInNameOrderAndTheLengthIsTheBodysLength)
{
    CMultipartForm form;
    form.AddText("version", "1");
    form.AddText("app_id", "a");
    form.AddText("app", "shorter name first");
    form.AddText("version", "2");  // replaces
    ASSERT_TRUE(form.Prepare());
    const std::string body = Drain(form);
    EXPECT_EQ(body.size(), form.GetLength());
    tagFormParts parts = SplitForm(body, form.GetBoundary());
    EXPECT_EQ(parts.order, "app,app_id,version");
    EXPECT_EQ(parts.content["version"], "2");
    // The closing delimiter "--" + boundary + "--\r\n" is 6 bytes longer than the boundary; with a
    // 40-byte boundary, the last 46 bytes are compared.
    EXPECT_EQ(body.substr(body.size() - form.GetBoundary().size() - 6), "--" + form.GetBoundary() + "--\r\n");
}

// Without parts, Prepare fails and NextChunk then yields nothing.
TEST(CMultipartFormTest, AnEmptyFormIsNotPrepared)
{
    CMultipartForm form;
    EXPECT_FALSE(form.Prepare());
    std::string chunk;
    EXPECT_FALSE(form.NextChunk(chunk));
}

TEST(CMultipartFormTest, RequestTextCarriesNineFieldsInOrderAndContentLengthMatches)
{
    std::optional<std::string> text = CRequestText::Build(Fields());
    ASSERT_TRUE(text);
    // The text must start with the request line and the Host header, taking the path and host from
    // Fields.
    EXPECT_EQ(text->rfind("POST /v1/report/install HTTP/1.1\r\nHost: telemetry.example\r\n", 0), 0u);
    const size_t headEnd = text->find("\r\n\r\n");
    // The head keeps its final CRLF (headEnd + 2), so HeaderValue sees every header line
    // terminated; the body starts after the 4-byte blank line.
    const std::string head = text->substr(0, headEnd + 2);
    const std::string body = text->substr(headEnd + 4);
    EXPECT_EQ(HeaderValue(head, "Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(HeaderValue(head, "Connection"), "close");
    const std::string type = HeaderValue(head, "Content-Type");
    // The boundary is whatever follows "boundary=", which is 9 characters long.
    const std::string boundary = type.substr(type.find("boundary=") + 9);
    EXPECT_EQ(boundary.rfind("--DrunelFormBoundary", 0), 0u);
    tagFormParts parts = SplitForm(body, boundary);
    // Nine fields appear in name order. live_id is sent, with empty content, even though Fields
    // sets nothing for it.
    EXPECT_EQ(parts.order, "app_id,client_time,client_type,data,live_id,mid,signature,trip_id,version");
    EXPECT_EQ(parts.content["live_id"], "");
    EXPECT_EQ(parts.content["data"], "sealed");
}

TEST(CMultipartFormTest, FilePartStandsBetweenDataAndLiveIdAndTheFileIsGoneAfterwards)
{
    CTestFolder folder;
    std::string bytes(20000, '\0');  // more than two read blocks, zero bytes included
    // i * 7 truncated to a char gives a repeating pattern that includes zero bytes, so a byte
    // lost, reordered or cut at a NUL would break the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    tagRequestFields fields = Fields();
    fields.file = folder.Write("logs.zip", bytes);
    std::optional<std::string> text = CRequestText::Build(fields);
    ASSERT_TRUE(text);
    const size_t headEnd = text->find("\r\n\r\n");
    const std::string body = text->substr(headEnd + 4);
    const std::string type = HeaderValue(text->substr(0, headEnd + 2), "Content-Type");
    tagFormParts parts = SplitForm(body, type.substr(type.find("boundary=") + 9));
    // The file part sorts between data and live_id, like the other parts.
    EXPECT_EQ(parts.order, "app_id,client_time,client_type,data,file,live_id,mid,signature,trip_id,version");
    EXPECT_EQ(parts.content["file"], bytes);
    EXPECT_NE(text->find("filename=\"logs.zip\"\r\nContent-Type: application/octet-stream"), std::string::npos);
    EXPECT_EQ(HeaderValue(text->substr(0, headEnd + 2), "Content-Length"), std::to_string(body.size()));
    // After Build, the uploaded file no longer exists.
    EXPECT_NE(access(fields.file.c_str(), F_OK), 0);
}

TEST(CMultipartFormTest, RequestsThatCannotBeBuiltWholeAreRefused)
{
    CTestFolder folder;
    const std::string zip = folder.Write("a.zip", "zip");
    struct Case {
        const char* why;
        std::string host;
        std::string file;
    };
    // Build must return nothing in each case: a line break in a header value, a directory as the
    // file, a file whose read length differs from its stat size, and a missing file.
    const Case cases[] = {
        {"a header value with a line break", "a\r\nX-Injected: 1", zip},
        {"a file that is a folder", "h", folder.MakeFolder("sub")},
        // stat says 0 bytes, reading gives more: the announced length would lie.
        {"a file whose reading disagrees with its size", "h", "/proc/self/status"},
        {"a missing file", "h", folder.File("missing.zip")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tagRequestFields fields = Fields();
        fields.host = c.host;
        fields.file = c.file;
        EXPECT_FALSE(CRequestText::Build(fields));
    }
    // Only the first case uses zip, so the request refused for its header is the one that must
    // still have removed the file.
    EXPECT_NE(access(zip.c_str(), F_OK), 0) << "a refused request still consumes its file";
}

}  // namespace
