// An HTTPS server on 127.0.0.1 that the network-access objects trust, with a
// connection record pointing at it, and a callback that records its call.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "IKVQTask.h"
#include "TestCertificates.h"
#include "TestFolder.h"
#include "TestHttpsServer.h"
#include "skiff/INetworkAccess.h"

// Written by Record on a worker thread and read by the test after WaitFor, both under lock.
struct tagCallbackRecord {
    std::mutex lock;
    std::condition_variable done;
    int calls = 0;
    // The callback's second argument carries the result code as a pointer-sized value.
    intptr_t code = 0;
    std::string text;  // a message result's text
    void* context = nullptr;

    // Takes ownership of the data result: for type 5 it reads the text through the message
    // interface, then releases the result in every case, and wakes any waiter.
    static bool Record(void* context, void* code, void* data)
    {
        auto* self = static_cast<tagCallbackRecord*>(context);
        std::lock_guard<std::mutex> hold(self->lock);
        ++self->calls;
        self->code = reinterpret_cast<intptr_t>(code);
        self->context = context;
        auto* result = static_cast<IKVQData*>(data);
        if (result != nullptr) {
            if (result->GetDataType() == 5)
                self->text = static_cast<IKVQMssage*>(result->GetDataInterface())->GetText();
            result->Release();
        }
        self->done.notify_all();
        return true;
    }
    // True once at least that many calls have arrived, false if ms milliseconds pass first.
    bool WaitFor(int calls, int ms = 30000)
    {
        std::unique_lock<std::mutex> hold(lock);
        return done.wait_for(hold, std::chrono::milliseconds(ms), [&] { return this->calls >= calls; });
    }
};

class KvqHttpsFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, so the CA exists before the server certificate and
    // both before the server; the CA file is handed to network access so it trusts the server, and
    // the destructor clears it again.
    KvqHttpsFixture()
        : m_ca(MakeTestCa("services test CA")),
          m_identity(MakeTestServerCert(m_ca, "IP:127.0.0.1")),
          m_server(m_identity)
    {
        SetNetworkAccessCaFile(m_folder.Write("ca.pem", m_ca.CertPem()).c_str());
        std::strcpy(m_connection.host, "127.0.0.1");
        m_connection.port = m_server.Port();
        m_connection.secure = true;
        m_connection.proxy = nullptr;
    }
    ~KvqHttpsFixture() override { SetNetworkAccessCaFile(nullptr); }

    static tagTestReply Json(const std::string& body)
    {
        tagTestReply reply;
        reply.body = body;
        return reply;
    }
    // The first `empty` requests get an empty body, the later ones `body`.
    void ReplyAfterEmpty(int empty, const std::string& body)
    {
        // The count lives behind a shared_ptr so every copy of the handler counts the same
        // requests; with empty 4, requests 0 to 3 get an empty body and request 4 gets body.
        auto served = std::make_shared<int>(0);
        m_server.SetHandler([served, empty, body](const tagReceivedRequest&) {
            return Json((*served)++ < empty ? std::string() : body);
        });
    }

    CTestFolder m_folder;
    CTestIdentity m_ca;
    CTestIdentity m_identity;
    CTestHttpsServer m_server;
    tagNetConnInfo m_connection{};
};
