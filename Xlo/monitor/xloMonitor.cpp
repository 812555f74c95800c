#include "xloMonitor.h"

#include <unistd.h>

#include "CTrustedFile.h"
#include "SenderProgram.h"
#include "XloUtil.h"

namespace xlo {

std::unique_ptr<IXloSender> xloMonitor::StartBesideExecutable(CMessageQueue& queue)
{
    return std::make_unique<xloMonitor>(queue, SenderProgramBesideExecutable());
}

xloMonitor::xloMonitor(CMessageQueue& queue, std::string program) : m_queue(queue), m_program(std::move(program))
{
    Resume();
}

xloMonitor::~xloMonitor()
{
    m_stopAt = Clock::now().time_since_epoch().count();
    m_stop = true;
    Resume();
    Wait(kXloInfinite);  // the drain inside is bounded
    const Clock::time_point lastMessageBy = Clock::now() + std::chrono::milliseconds(kLastMessagePolls * kPollStepMs);
    while (m_mailbox && !m_mailbox->IsWritable() && Clock::now() < lastMessageBy) SleepMs(kPollStepMs);
    // A program that took its quit message ends by itself; a short wait
    // lets the watcher reap it. It is never signalled.
    if (m_process) m_process->Wait(kLastMessagePolls * kPollStepMs / 2);
    ReleasePair();
}

bool xloMonitor::IsRunning() const { return !HasEnded(); }

bool xloMonitor::SleepUnlessStopped(unsigned ms)
{
    for (unsigned slept = 0; slept < ms; slept += 10) {
        if (m_stop) return false;
        SleepMs(10);
    }
    return !m_stop;
}

bool xloMonitor::StartPair()
{
    // A program anyone could replace must never run, least of all as root;
    // what starts is the very file that was checked.
    const CTrustedFile program = CTrustedFile::Open(m_program, eTrustedUse::Execute);
    if (!program.IsTrusted()) return false;
    m_mailbox = std::make_unique<CFFMServer>();
    char path[CFFMServer::kPathBufferBytes] = {};
    if (!m_mailbox->Create("", path, kMailboxBytes)) return false;
    m_process = std::make_unique<CBasedProcess>(
        SenderArguments(m_program, m_mailbox->Descriptor(), static_cast<int>(getpid())));
    m_process->SetWaitWhenDestruct(false);
    m_process->SetProgramFile(program.Descriptor());
    m_process->SetInheritedFile(m_mailbox->Descriptor());
    if (!m_process->Run(false)) {
        m_process.reset();
        return false;
    }
    return true;
}

void xloMonitor::ReleasePair()
{
    m_process.reset();
    m_mailbox.reset();  // removes the mailbox file
}

bool xloMonitor::ProcessEnded() { return m_process->Wait(1); }

void xloMonitor::Execute()
{
    while (!m_stop) {
        if (!StartPair()) return;  // no retry: entries wait for the release
        const Clock::time_point started = Clock::now();
        SleepMs(10);
        DeliverLoop();
        if (m_stop) break;
        ReleasePair();
        // A program that keeps failing at once must not be started again
        // and again without pause.
        if (Clock::now() - started < std::chrono::milliseconds(kQuickEndMs) && !SleepUnlessStopped(kQuickEndMs)) {
            return;
        }
    }
    Drain();
}

void xloMonitor::DeliverLoop()
{
    while (!m_stop) {
        if (ProcessEnded()) return;
        if (m_queue.IsEmpty()) {
            SleepMs(100);
        } else if (m_mailbox->IsWritable()) {
            if (std::optional<std::vector<uint8_t>> entry = m_queue.Pop()) Deliver(*entry);
        } else {
            SleepMs(10);
        }
    }
}

void xloMonitor::Drain()
{
    if (!m_mailbox || !m_process) return;
    const Clock::time_point deadline =
        Clock::time_point(Clock::duration(m_stopAt.load())) + std::chrono::milliseconds(kDrainBoundMs);
    while (Clock::now() < deadline && !m_queue.IsEmpty() && !ProcessEnded()) {
        if (m_mailbox->IsWritable()) {
            if (std::optional<std::vector<uint8_t>> entry = m_queue.Pop()) Deliver(*entry);
        } else {
            SleepMs(kPollStepMs);
        }
    }
}

void xloMonitor::Deliver(const std::vector<uint8_t>& entry)
{
    const ondisk::ByteSpan message = CMessageQueue::EntryMessage(entry);
    // A message too long for the mailbox is lost; the next one follows.
    if (message.size > 0) m_mailbox->Write(message.data, message.size);
}

}  // namespace xlo
