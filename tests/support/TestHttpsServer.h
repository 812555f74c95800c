// A small HTTPS server for tests: listens on 127.0.0.1 at a free port, serves
// one connection at a time on its own thread with the certificate it is given
// and answers each request with the reply the test set or its handler makes
// (optionally delayed, chunked or gzip-coded; 200 with an empty body when
// neither was given). Requests it received are kept for the test to look
// at. Link OpenSSL::SSL and ZLIB::ZLIB.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestCertificates.h"

// What the server sends for one request; the defaults give 200 with an empty body, sent at once
// with a Content-Length.
struct tagTestReply {
    int status = 200;
    std::string body;
    bool chunked = false;
    bool gzip = false;
    int delayMs = 0;  // before the reply is sent
};

// body holds the bytes after the blank line, at least Content-Length of them; a chunked request
// body is kept as it came.
struct tagReceivedRequest {
    std::string head;  // request line and header lines, CR LF each
    std::string body;
};

// The constructor sets up TLS and the listener and then starts Serve; the destructor sets m_stop
// under m_lock, wakes any delayed reply and joins the thread before Close, so the thread never
// uses a freed context or socket.
class CTestHttpsServer {
public:
    explicit CTestHttpsServer(const CTestIdentity& identity)
    {
        signal(SIGPIPE, SIG_IGN);  // a client that gave up must not end the test
        m_context = SSL_CTX_new(TLS_server_method());
        if (m_context == nullptr || SSL_CTX_use_certificate(m_context, identity.cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(m_context, identity.key.get()) != 1) {
            Close();
            throw std::runtime_error("test server: TLS context");
        }
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        // address holds port 0, so the system picks a free port, and getsockname reads the chosen
        // one back into address.
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            Close();
            throw std::runtime_error("test server: listen on 127.0.0.1");
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CTestHttpsServer()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        Close();
    }
    CTestHttpsServer(const CTestHttpsServer&) = delete;
    CTestHttpsServer& operator=(const CTestHttpsServer&) = delete;

    int Port() const { return m_port; }
    // The same reply to every request.
    void SetReply(const tagTestReply& reply)
    {
        SetHandler([reply](const tagReceivedRequest&) { return reply; });
    }
    // A reply made for each request (by its path, say); runs on the server's thread.
    void SetHandler(std::function<tagTestReply(const tagReceivedRequest&)> handler)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_handler = std::move(handler);
    }
    std::vector<tagReceivedRequest> Requests() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_requests;
    }
    // Connections whose TLS handshake did not complete (a client that
    // refused the certificate, for one).
    int FailedHandshakes() const { return m_failedHandshakes; }

    // Window bits 31 are 15 plus 16 for the gzip wrapper; the buffer is sized from deflateBound
    // with spare room so that one Z_FINISH call ends the stream, then cut to total_out.
    static std::string Gzip(const std::string& bytes)
    {
        z_stream stream{};
        deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
    }

private:
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

    // Polls for at most 50 ms at a time so that m_stop is seen soon even when no client comes;
    // each connection is served to its end before the next accept.
    void Serve()
    {
        while (!Stopping()) {
            pollfd wait{m_listener, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0) continue;
            int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Five-second timeouts keep a stalled client from holding the only serving thread for
            // long.
            timeval limit{5, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            SSL* tls = SSL_new(m_context);
            SSL_set_fd(tls, client);
            if (SSL_accept(tls) == 1) {
                Answer(tls);
                SSL_shutdown(tls);
            } else {
                ++m_failedHandshakes;
            }
            SSL_free(tls);
            close(client);
        }
    }

    void Close()
    {
        if (m_listener >= 0) close(m_listener);
        SSL_CTX_free(m_context);
    }

    bool Stopping() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_stop;
    }

    // The request is recorded before the handler runs, so Requests shows it even while its reply
    // is delayed; the handler is copied under the lock and called without it, so SetHandler may
    // run meanwhile.
    void Answer(SSL* tls)
    {
        tagReceivedRequest request;
        if (!ReadRequest(tls, &request)) return;
        std::function<tagTestReply(const tagReceivedRequest&)> handler;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests.push_back(request);
            handler = m_handler;
        }
        tagTestReply reply = handler ? handler(request) : tagTestReply{};
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // The delay is a wait on m_wake that ends early once the destructor sets m_stop, and
            // then nothing is sent.
            if (m_wake.wait_for(hold, std::chrono::milliseconds(reply.delayMs), [this] { return m_stop; })) return;
        }
        std::string body = reply.gzip ? Gzip(reply.body) : reply.body;
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nConnection: close\r\n";
        if (reply.gzip) head += "Content-Encoding: gzip\r\n";
        if (reply.chunked) {
            head += "Transfer-Encoding: chunked\r\n\r\n";
            const size_t piece = 7;  // several chunks even for short bodies
            for (size_t at = 0; at < body.size(); at += piece) {
                std::string part = body.substr(at, piece);
                char size[16];
                // Each chunk is its size in hex, CR LF, its bytes and CR LF: a 10-byte body goes
                // as chunks of 7 and 3, then the 0 chunk ends it.
                snprintf(size, sizeof(size), "%zx\r\n", part.size());
                head += size + part + "\r\n";
            }
            head += "0\r\n\r\n";
        } else {
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        }
        SSL_write(tls, head.data(), static_cast<int>(head.size()));
    }

    // Reads until the blank line that ends the head, then until the body holds Content-Length
    // bytes; a closed or timed-out connection, or a head or body over its limit, gives false.
    static bool ReadRequest(SSL* tls, tagReceivedRequest* request)
    {
        std::string data;
        char buffer[4096];
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (data.size() > kMaxHeadBytes) return false;
            int n = SSL_read(tls, buffer, sizeof(buffer));
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        request->head = data.substr(0, headEnd + 2);
        size_t bodyLength = ContentLength(request->head);
        if (bodyLength > kMaxBodyBytes) return false;
        request->body = data.substr(headEnd + 4);
        while (request->body.size() < bodyLength) {
            int n = SSL_read(tls, buffer, sizeof(buffer));
            if (n <= 0) return false;
            request->body.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // The name is searched in a lowered copy but the number is parsed from the original at the
    // same offset, 17 being the length of the searched text; no such header gives 0.
    static size_t ContentLength(const std::string& head)
    {
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 17, nullptr, 10);
    }

    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    int m_port = 0;
    // Guards m_stop, m_handler and m_requests, which the serving thread and the test's thread
    // share.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::function<tagTestReply(const tagReceivedRequest&)> m_handler;
    std::vector<tagReceivedRequest> m_requests;
    std::atomic<int> m_failedHandshakes{0};
    std::thread m_thread;
};
