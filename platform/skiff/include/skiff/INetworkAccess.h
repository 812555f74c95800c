// HTTP access object: builds form and JSON POST requests, sends request texts
// and GETs over HTTP or HTTPS with a time-out and hands back the reply body.
// TLS always verifies the server's certificate chain and host name. One thread
// uses an object at a time. Every buffer it returns stays valid until it is
// given back through FreeBuffer of the same object; a reply buffer carries a
// zero byte after its reported length, so it may be read as text.
#pragma once

#include <cstdint>

struct tagProxyConnInfo;

// The connection record of the services client: a fixed layout of 272 bytes.
struct tagNetConnInfo {
    char host[256];  // zero-terminated
    int32_t port;
    bool secure;              // true: HTTPS
    tagProxyConnInfo* proxy;  // always null: no proxy is offered
};
static_assert(sizeof(tagNetConnInfo) == 272, "the connection record is shared by layout");

class INetworkAccess {
public:
    // Replays a complete HTTP request text (request line, header lines, blank
    // line, body) to host:port; secure 1 uses HTTPS, 0 plain HTTP. Null when
    // the text is malformed, no reply came within timeoutMs or the server
    // failed (status 5xx).
    virtual char* PostToHost(const char* host, int port, const char* request, int requestLength, int* replyLength,
                             int timeoutMs, int secure) = 0;
    virtual void AddFormField(const char* name, const char* value) = 0;
    virtual void SetJsonBody(const char* json) = 0;
    // Forgets the form fields and the JSON body.
    virtual void ResetRequest() = 0;
    // A POST request text to "/" + apiVersion + path on host; headerLines are
    // complete "Name: value\r\n" lines or null. Null when a header line or a
    // value holds CR or LF where it must not.
    virtual char* BuildFormPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                                const char* headerLines) = 0;
    virtual char* BuildJsonPost(const char* host, const char* path, const char* apiVersion, int* requestLength,
                                const char* headerLines) = 0;
    // Null does nothing.
    virtual void FreeBuffer(char* buffer) = 0;
    // The owner's last call: destroys the object.
    virtual void Release() = 0;
    // Replays a request text as PostToHost does, to the record's host, port
    // and scheme.
    virtual char* SendRequest(const tagNetConnInfo* connection, const char* request, int requestLength,
                              int* replyLength, int timeoutMs) = 0;
    // url is absolute (http or https) or a path joined to the record's host,
    // port and scheme.
    virtual char* Get(const tagNetConnInfo* connection, const char* url, int* replyLength, const char* headerLines,
                      int timeoutMs) = 0;

protected:
    ~INetworkAccess() = default;
};

// A new object, or null.
INetworkAccess* CreateNetworkAccess();
// The PEM file of the certificate authorities that objects created afterwards
// trust, in place of the system's store; null or empty restores that store.
void SetNetworkAccessCaFile(const char* path);
