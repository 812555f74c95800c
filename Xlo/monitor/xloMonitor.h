// The sender thread of a client: it starts the sender program with a fresh
// mailbox, hands it the queued messages one at a time, starts a new mailbox
// and program whenever the program ends, and when stopped hands over what
// it still can within a bound. The stop never waits without limit, even
// for a program that lives but takes nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "CBasedProcess.h"
#include "CBasedThread.h"
#include "CFFMServer.h"
#include "CMessageQueue.h"
#include "CXloClient.h"

namespace xlo {

class xloMonitor : public CBasedThread, public IXloSender {
public:
    static constexpr unsigned kMailboxBytes = 65536;
    // How long the drain may go on once the stop was asked for.
    static constexpr unsigned kDrainBoundMs = 2000;
    // How long the stop waits for the program to take the last message.
    static constexpr unsigned kLastMessagePolls = 20;
    static constexpr unsigned kPollStepMs = 50;
    // A program that ends sooner than this makes the next start wait as long.
    static constexpr unsigned kQuickEndMs = 1000;

    // Factory for CXloClient: the program beside the main executable.
    static std::unique_ptr<IXloSender> StartBesideExecutable(CMessageQueue& queue);

    // Runs at once. program: the sender program's full path; a missing
    // program, or one CTrustedFile does not trust, makes the thread end
    // without starting anything.
    xloMonitor(CMessageQueue& queue, std::string program);
    ~xloMonitor() override;

    bool IsRunning() const override;

protected:
    void Execute() override;

private:
    using Clock = std::chrono::steady_clock;

    bool StartPair();
    void ReleasePair();
    void DeliverLoop();
    void Drain();
    void Deliver(const std::vector<uint8_t>& entry);
    bool ProcessEnded();
    // Sleeps in 10 ms steps; false when the stop came first.
    bool SleepUnlessStopped(unsigned ms);

    CMessageQueue& m_queue;
    const std::string m_program;
    std::atomic<bool> m_stop{false};
    std::atomic<Clock::rep> m_stopAt{0};
    std::unique_ptr<CFFMServer> m_mailbox;
    std::unique_ptr<CBasedProcess> m_process;
};

}  // namespace xlo
