#include "CXloClient.h"

#include <atomic>
#include <chrono>
#include <stdexcept>

#include "XloUtil.h"

namespace xlo {

namespace {

std::atomic<SenderFactory> g_senderFactory{nullptr};

}  // namespace

void CXloClient::SetSenderFactory(SenderFactory factory) { g_senderFactory = factory; }

CXloClient::CXloClient()
{
    SenderFactory factory = g_senderFactory.load();
    if (factory == nullptr) return;
    m_sender = factory(m_queue);
    if (!m_sender) throw std::runtime_error("the sender could not be started");
}

CXloClient::~CXloClient()
{
    try {
        m_queue.Push(CMessageQueue::MakeQuitEntry());
    } catch (...) {
        // No memory for the quit message: the sender is stopped without it.
    }
    // A sender that lives but takes nothing must not hold the caller forever.
    // Measured on the clock: on a loaded machine each step sleeps longer than asked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReleaseWaitMs);
    while (m_sender && m_sender->IsRunning() && !m_queue.IsEmpty() && std::chrono::steady_clock::now() < deadline) {
        SleepMs(kReleaseStepMs);
    }
    m_sender.reset();
    m_queue.Clear();
}

}  // namespace xlo
