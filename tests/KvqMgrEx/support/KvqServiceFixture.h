// Services configured from a settings file that points every section at the
// test's HTTPS server, with a pool to run their tasks.
#pragma once

#include <memory>
#include <string>

#include "CServerSettingMgr.h"
#include "CThreadPool.h"
#include "KvqHttpsFixture.h"
#include "VelmoraBasedCipher.h"

class KvqServiceFixture : public KvqHttpsFixture {
protected:
    static constexpr const char* kAppCode = "service-app";

    // Values are encoded under kAppCode, the same code the settings manager is built with in
    // Configure.
    static std::string Encode(const std::string& plain)
    {
        return VelmoraBased::velmora_encode(plain.data(), static_cast<int>(plain.size()), kAppCode, 0);
    }
    static std::string Line(const std::string& key, const std::string& plain)
    {
        return key + "=" + Encode(plain) + "\n";
    }
    // One global section: keys 1 to 4 hold the host, the server's port, "v1" and the TLS flag,
    // each encoded.
    std::string Global(const std::string& section, const std::string& host, const std::string& tls = "True")
    {
        return "[" + section + "]\n" + Line("1", host) + Line("2", std::to_string(m_server.Port())) + Line("3", "v1") +
               Line("4", tls);
    }
    // Reads the file: host 127.0.0.1 unless given.
    void Configure(const std::string& host = "127.0.0.1", const std::string& tls = "True")
    {
        // Every global section uses the same host and the test server's port, so each URL key
        // resolves to a path on that server; the file goes into the test folder and a fresh
        // settings manager reads it.
        std::string text = Global("DT_GLOBAL", host, tls) + "[DT_URL]\n" + Line("1", "/install") + Line("2", "/login") +
                           Global("UC_GLOBAL", host, tls) + "[UC_URL]\n" + Line("16", "/reasons") +
                           Line("17", "/share") + Global("RC_GLOBAL", host, tls) + "[RC_URL]\n" + Line("1", "/start") +
                           Line("2", "/thumb") + Line("3", "/complete") + Line("4", "/home") + Line("5", "/oss");
        m_settings = std::make_unique<CServerSettingMgr>(m_folder.Write("kvq.ini", text).c_str(), kAppCode);
    }
    // Starts the task and waits for its callback; the result code.
    int RunToEnd(IKVQTask* task)
    {
        task->SetCallback2(&m_record, tagCallbackRecord::Record);
        EXPECT_TRUE(task->Start());
        EXPECT_TRUE(m_record.WaitFor(1));
        EXPECT_EQ(&m_record, m_record.context) << "the context registered with the callback";
        return static_cast<int>(m_record.code);
    }
    // Expects exactly one request; when there is none it returns an empty request so the caller
    // can keep checking.
    tagReceivedRequest OnlyRequest()
    {
        auto requests = m_server.Requests();
        EXPECT_EQ(1u, requests.size());
        return requests.empty() ? tagReceivedRequest() : requests[0];
    }

    std::unique_ptr<CServerSettingMgr> m_settings;
    CThreadPool m_pool{4, 64};
    tagCallbackRecord m_record;
};
