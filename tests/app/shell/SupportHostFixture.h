// A support host for the shell's workers: the local HTTPS server, trusted
// through the test's authority, answering each request path with what the
// test scripted, and the log server sealing and opening with the test's keys.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "CSupportExchange.h"
#include "TestCertificates.h"
#include "TestClock.h"
#include "TestFolder.h"
#include "TestHttpsServer.h"
#include "TestSealing.h"
#include "skiff/INetworkAccess.h"

class SupportHostFixture : public ::testing::Test {
protected:
    SupportHostFixture()
        : m_ca(MakeTestCa("support test CA")),
          m_identity(MakeTestServerCert(m_ca, "IP:127.0.0.1")),
          m_server(m_identity)
    {
        SetNetworkAccessCaFile(m_folder.Write("ca.pem", m_ca.CertPem()).c_str());
        m_server.SetHandler([this](const tagReceivedRequest& request) { return Answer(request); });
    }
    ~SupportHostFixture() override { SetNetworkAccessCaFile(nullptr); }

    // The local server as the support host, quick to give up.
    tagSupportPost Post(int tries, unsigned pauseMs = 0) const
    {
        tagSupportPost post;
        post.host = "127.0.0.1";
        post.port = m_server.Port();
        post.timeoutMs = 2000;
        post.tries = tries;
        post.pauseMs = pauseMs;
        return post;
    }
    // What requests to path (after the URL version) get from now on.
    void Script(const std::string& path, const tagTestReply& reply)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_replies[path] = reply;
    }
    void Script(const std::string& path, const std::string& body)
    {
        tagTestReply reply;
        reply.body = body;
        Script(path, reply);
    }
    // The requests to path so far.
    std::vector<tagReceivedRequest> Received(const std::string& path) const
    {
        std::vector<tagReceivedRequest> found;
        for (const tagReceivedRequest& request : m_server.Requests()) {
            if (CTestSealing::Path(request) == "/v1.1" + path) found.push_back(request);
        }
        return found;
    }
    // Before the server, which calls Answer until it is gone.
    std::mutex m_lock;
    std::map<std::string, tagTestReply> m_replies;
    CTestFolder m_folder;
    CTestSealing m_sealing;
    CTestIdentity m_ca;
    CTestIdentity m_identity;
    CTestHttpsServer m_server;

private:
    tagTestReply Answer(const tagReceivedRequest& request)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::string path = CTestSealing::Path(request);
        const std::string prefix = "/v1.1";
        auto found = m_replies.find(path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path);
        return found != m_replies.end() ? found->second : tagTestReply{};
    }
};
