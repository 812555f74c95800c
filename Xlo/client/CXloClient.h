// A telemetry client: its message queue and the sender that delivers what
// the queue holds. The sender comes from a factory the delivery side
// installs; without one the client only queues.
#pragma once

#include <memory>

#include "CMessageQueue.h"

namespace xlo {

class IXloSender {
public:
    // Stops the sender once it has sent what it still can, and waits for it.
    virtual ~IXloSender() = default;
    virtual bool IsRunning() const = 0;
};

// Starts a sender over the queue; null when it cannot be started.
using SenderFactory = std::unique_ptr<IXloSender> (*)(CMessageQueue& queue);

class CXloClient {
public:
    // The longest the release waits for the sender to take the queue; the
    // sender's own stop adds at most a few seconds, so a release ends within
    // about ten seconds even when the sender takes nothing.
    static constexpr unsigned kReleaseWaitMs = 6000;
    static constexpr unsigned kReleaseStepMs = 50;

    // Null: clients made afterwards have no sender.
    static void SetSenderFactory(SenderFactory factory);

    // Throws when the installed factory gives no sender.
    CXloClient();
    // Queues the quit message, waits (bounded) while the sender still takes
    // entries, stops the sender and frees what is left.
    ~CXloClient();
    CXloClient(const CXloClient&) = delete;
    CXloClient& operator=(const CXloClient&) = delete;

    CMessageQueue& GetQueue() { return m_queue; }

private:
    CMessageQueue m_queue;
    std::unique_ptr<IXloSender> m_sender;
};

}  // namespace xlo

// The handle the C interface hands out.
struct __xloHandle {
    xlo::CXloClient client;
};
