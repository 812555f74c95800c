/*
 * Turns each call of the access object into one libcurl easy transfer. Request texts handed in
 * whole go through ParseHttpRequest in Replay, lose the header lines libcurl writes itself, and
 * reach Perform as a URL, header lines and an optional body; Get builds or checks a URL in GetUrl
 * and reaches Perform without a body. BuildFormPost and BuildJsonPost read what AddFormField and
 * SetJsonBody stored, so those calls come first, and the stored values stay until ResetRequest.
 * Every call that returns a buffer zeroes the reported length first, runs inside Guarded and hands
 * its result out through HandOut, to be released by FreeBuffer.
 */
#include "CCurlNetworkAccess.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace skiff {
namespace {

// Replies of the services are small JSON envelopes; anything near this size
// is not one of them.
constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;
// A time-out of 0 means "none" to libcurl; a call must never block for ever.
constexpr long kDefaultTimeoutMs = 30000;

// curl_global_init must run before any handle is made and must not run on two threads at once, so
// the first constructor runs it under call_once.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The libcurl write callback, with the reply string passed through CURLOPT_WRITEDATA as context.
// Returning fewer bytes than given makes libcurl stop with a write error, so Perform returns null.
// The reply never grows past kMaxReplyBytes, so the subtraction cannot wrap: with 10 bytes of room
// left, a 20-byte chunk is refused.
size_t CollectReply(char* data, size_t size, size_t count, void* context)
{
    auto* reply = static_cast<std::string*>(context);
    size_t bytes = size * count;
    if (bytes > kMaxReplyBytes - reply->size()) return 0;  // aborts the transfer
    reply->append(data, bytes);
    return bytes;
}

// Compares without regard to case, as header names require; the lengths are compared first, so
// std::equal never reads past the end of b.
bool EqualsNoCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// libcurl writes these itself from the URL and the body it is given.
bool IsManagedByCurl(const std::string& line)
{
    // Dropping these keeps the replayed request from carrying a second Host or Content-Length; the
    // length sent is the one Perform sets from the body.
    std::string name = line.substr(0, line.find(':'));
    return EqualsNoCase(name, "Host") || EqualsNoCase(name, "Content-Length") || EqualsNoCase(name, "Connection");
}

// A host name, an IPv4 address or a bracketed IPv6 address: nothing that
// could end the authority part of the URL or a header line.
bool IsPlainHost(const std::string& host)
{
    // 255 is the longest text that the record's 256-byte host field holds with its zero byte.
    if (host.empty() || host.size() > 255) return false;
    // A bracketed literal needs at least one character between the brackets, and only hex digits,
    // ':' and '.' inside, so "[::1]" passes and "[]" fails.
    if (host.front() == '[') {
        return host.size() > 2 && host.back() == ']' && std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
               });
    }
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; });
}

bool IsPort(int port) { return port > 0 && port <= 65535; }

std::string OriginOf(const std::string& host, int port, bool secure)
{
    return std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port);
}

// The prefix is lowercase and each URL character is lowered before comparing, so the scheme
// matches in any case; size > n demands at least one character after the scheme.
bool IsHttpUrl(const std::string& url)
{
    auto startsWith = [&url](const char* prefix) {
        size_t n = std::strlen(prefix);
        return url.size() > n && std::equal(prefix, prefix + n, url.begin(), [](char p, char u) {
                   return p == std::tolower(static_cast<unsigned char>(u));
               });
    };
    return startsWith("http://") || startsWith("https://");
}

// The three-byte string is built with an explicit length; a plain "\r\n\0" literal would stop at
// the NUL and never search for it.
bool HasLineBreakOrNul(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Nothing throws out of the object: a failure inside a call (no memory, for
// one) is a call without result.
template <class Body>
char* Guarded(Body body)
{
    try {
        return body();
    } catch (...) {
        return nullptr;
    }
}

// Refuses a text whose length plus the trailing zero byte does not fit the int length, and copies
// it into malloc'd memory so that FreeBuffer's free matches; the zero byte lets a reply be read as
// text.
char* HandOut(const std::string& bytes, int* length)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX) - 1) return nullptr;
    char* buffer = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    if (length) *length = static_cast<int>(bytes.size());
    return buffer;
}

// libcurl needs a handle to percent-encode; a failed escape gives an empty string, so that name or
// value is sent empty.
std::string UrlEscape(CURL* curl, const std::string& text)
{
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(curl, text.data(), static_cast<int>(text.size())), curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace

// The CA path is copied at construction, so a later SetNetworkAccessCaFile changes only objects
// created afterwards.
CCurlNetworkAccess::CCurlNetworkAccess(std::string caFile) : m_caFile(std::move(caFile)) { InitCurlOnce(); }

char* CCurlNetworkAccess::PostToHost(const char* host, int port, const char* request, int requestLength,
                                     int* replyLength, int timeoutMs, int secure)
{
    // Zeroed before any check, so every null return also reports length 0.
    if (replyLength) *replyLength = 0;
    if (host == nullptr) return nullptr;
    return Guarded([&] { return Replay(host, port, secure != 0, request, requestLength, replyLength, timeoutMs); });
}

void CCurlNetworkAccess::AddFormField(const char* name, const char* value)
{
    // A null name is ignored and a null value becomes empty; an allocation failure drops the field
    // instead of throwing across the interface.
    if (name == nullptr) return;
    try {
        m_formFields.emplace_back(name, value ? value : "");
    } catch (...) {
    }
}

void CCurlNetworkAccess::SetJsonBody(const char* json)
{
    try {
        m_jsonBody = json ? json : "";
    } catch (...) {
    }
}

void CCurlNetworkAccess::ResetRequest()
{
    m_formFields.clear();
    m_jsonBody.clear();
}

char* CCurlNetworkAccess::BuildFormPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                                        const char* headerLines)
{
    if (requestLength) *requestLength = 0;
    return Guarded([&] {
        return BuildPost(host, path, apiVersion, requestLength, headerLines, "application/x-www-form-urlencoded",
                         FormBody());
    });
}

char* CCurlNetworkAccess::BuildJsonPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                                        const char* headerLines)
{
    if (requestLength) *requestLength = 0;
    return Guarded([&] {
        return BuildPost(host, path, apiVersion, requestLength, headerLines, "application/json; charset=utf-8",
                         m_jsonBody);
    });
}

void CCurlNetworkAccess::FreeBuffer(char* buffer) { std::free(buffer); }

// The destructor is private, so this is the only way the object ends.
void CCurlNetworkAccess::Release() { delete this; }

char* CCurlNetworkAccess::SendRequest(const tagNetConnInfo* connection, const char* request, int requestLength,
                                      int* replyLength, int timeoutMs)
{
    if (replyLength) *replyLength = 0;
    if (connection == nullptr) return nullptr;
    return Guarded([&] {
        // strnlen stops at the end of the 256-byte array, so a record without a terminating zero
        // still gives a bounded host.
        std::string host(connection->host, strnlen(connection->host, sizeof(connection->host)));
        return Replay(host, connection->port, connection->secure, request, requestLength, replyLength, timeoutMs);
    });
}

char* CCurlNetworkAccess::Get(const tagNetConnInfo* connection, const char* url, int* replyLength,
                              const char* headerLines, int timeoutMs)
{
    if (replyLength) *replyLength = 0;
    // Refusing the empty url here is what lets GetUrl read target[0].
    if (url == nullptr || *url == '\0') return nullptr;
    return Guarded([&]() -> char* { return GetUrl(connection, url, replyLength, headerLines, timeoutMs); });
}

char* CCurlNetworkAccess::GetUrl(const tagNetConnInfo* connection, const std::string& url, int* replyLength,
                                 const char* headerLines, int timeoutMs) const
{
    // Null headerLines give an empty list; a malformed block stops the call before any connection
    // is made.
    std::optional<std::vector<std::string>> lines = SplitHeaderLines(headerLines);
    if (!lines) return nullptr;
    std::string target = url;
    if (HasLineBreakOrNul(target) || target.find(' ') != std::string::npos) return nullptr;
    if (target[0] == '/') {
        if (connection == nullptr) return nullptr;
        std::string host(connection->host, strnlen(connection->host, sizeof(connection->host)));
        if (!IsPlainHost(host) || !IsPort(connection->port)) return nullptr;
        target = OriginOf(host, connection->port, connection->secure) + target;
    } else if (!IsHttpUrl(target)) {
        return nullptr;
    }
    return Perform(target, *lines, nullptr, replyLength, timeoutMs);
}

char* CCurlNetworkAccess::Replay(const std::string& host, int port, bool secure, const char* request, int requestLength,
                                 int* replyLength, int timeoutMs) const
{
    if (request == nullptr || requestLength <= 0 || !IsPlainHost(host) || !IsPort(port)) return nullptr;
    std::optional<tagHttpRequest> parsed = ParseHttpRequest(request, static_cast<size_t>(requestLength));
    if (!parsed) return nullptr;
    // The remaining lines keep their order; Transfer-Encoding cannot be among them, because the
    // parser refuses it.
    std::vector<std::string> lines;
    for (const std::string& line : parsed->headerLines) {
        if (!IsManagedByCurl(line)) lines.push_back(line);
    }
    // Only a POST hands its body to Perform; a body after a GET's head is not sent.
    const std::string* body = parsed->method == "POST" ? &parsed->body : nullptr;
    return Perform(OriginOf(host, port, secure) + parsed->target, lines, body, replyLength, timeoutMs);
}

char* CCurlNetworkAccess::Perform(const std::string& url, const std::vector<std::string>& headerLines,
                                  const std::string* body, int* replyLength, int timeoutMs) const
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return nullptr;
    curl_slist* raw = nullptr;
    for (const std::string& line : headerLines) raw = curl_slist_append(raw, line.c_str());
    // No "Expect: 100-continue" round trip before larger bodies.
    raw = curl_slist_append(raw, "Expect:");
    // Owned from here on and freed when Perform returns; it must outlive curl_easy_perform,
    // because CURLOPT_HTTPHEADER keeps only the pointer.
    std::unique_ptr<curl_slist, SlistDeleter> headers(raw);

    std::string reply;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only http and https transfers are performed, whatever scheme the URL text holds.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which matters when other threads run.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes libcurl check that the certificate names the URL's host; VERIFYPEER 1 checks the
    // chain.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) {
        // A CA file set by the deployment is all that is trusted, not added to the system's store.
        curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    // A zero or negative timeoutMs falls back to 30 s, and the same value bounds both the connect
    // phase and the whole transfer.
    long timeout = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every coding libcurl can undo
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectReply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    if (body != nullptr) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The size is set explicitly, so libcurl sends exactly body->size() bytes, zero bytes
        // included, instead of measuring with strlen; libcurl does not copy POSTFIELDS, so body
        // must outlive the perform.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    // Transport errors, time-outs, TLS failures and a reply refused by CollectReply all end here
    // with null.
    if (curl_easy_perform(c) != CURLE_OK) return nullptr;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // A failing server is retried by the callers; any other status carries
    // the service's own reply envelope.
    if (status >= 500) return nullptr;
    // Any status below 500, 4xx included, hands back the body; the caller never sees the status
    // code.
    return HandOut(reply, replyLength);
}

char* CCurlNetworkAccess::BuildPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                                    const char* headerLines, const std::string& contentType,
                                    const std::string& body) const
{
    if (requestLength) *requestLength = 0;
    // The host goes into the Host line, so it must pass IsPlainHost; the joined target, e.g.
    // "/v2/login" for version "v2" and path "/login", is refused if it holds a space, tab, CR or
    // LF.
    if (host == nullptr || path == nullptr || !IsPlainHost(host)) return nullptr;
    std::string target = JoinRequestTarget(apiVersion ? apiVersion : "", path);
    if (target.find_first_of(" \r\n\t") != std::string::npos) return nullptr;
    std::optional<std::vector<std::string>> lines = SplitHeaderLines(headerLines);
    if (!lines) return nullptr;
    return HandOut(BuildPostText(host, target, *lines, contentType, body), requestLength);
}

// Fields go out in the order they were added, joined by '&', each name and value percent-encoded:
// ("a b", "x&y") gives "a%20b=x%26y". If no handle can be made, the body is empty.
std::string CCurlNetworkAccess::FormBody() const
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::string();
    std::string body;
    for (const auto& field : m_formFields) {
        if (!body.empty()) body += "&";
        body += UrlEscape(curl.get(), field.first) + "=" + UrlEscape(curl.get(), field.second);
    }
    return body;
}

}  // namespace skiff
