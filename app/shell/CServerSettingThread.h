// A held worker that posts one sealed request to the support host (after an
// install report, while one is due) and hands the opened reply to its
// subclass. It runs once; every way its run ends is swallowed in Execute.
#pragma once

#include <atomic>
#include <string>

#include "CSupportExchange.h"
#include "VelmoraBasedThread.h"

class CServerSettingThread : public VelmoraBased::CVelmoraBasedThread {
public:
    // startDelayMs: the pause before the first step.
    explicit CServerSettingThread(tagSupportPost post, unsigned startDelayMs = 10);
    ~CServerSettingThread() override;

    // Releases the held worker.
    void StartThread();
    // Asks the worker to stop and waits up to 1000 milliseconds for its end.
    void StopThread();
    // Releases the worker if still held; true once it has ended.
    bool NetwrokQueryIsComplete();
    // Throws the cancel text once a stop was asked for.
    void QueryThreadState() const;
    // Whether the install report got a reply in this run.
    bool InstallSent() const { return m_bInstallSent; }

protected:
    int Execute() override;
    // The sealed request; empty when it cannot be built.
    virtual std::string BuildSendData() = 0;
    virtual bool ParseRes(const std::string& text) = 0;
    // Opens the reply's envelope and hands the opened text to ParseRes.
    bool ParseRecvData(const std::string& reply);
    // The owner's first step on destruction: Execute calls into the subclass.
    void EndThread();
    const CSupportExchange& Exchange() const { return m_exchange; }

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bNeedSendInstall{false};

private:
    void Run();
    std::string BuildInstallSendData() const;

    std::atomic<bool> m_bInstallSent{false};
    CSupportExchange m_exchange;
    unsigned m_startDelayMs;
};
