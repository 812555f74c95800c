// The user's word on a disk that does not answer, asked on the window's
// thread by the handle of the run that waits on it: once a call of that run
// (a read of the source, a write to the destination) has not returned for a
// few seconds, the page of the kind shows its box, and the answer is read at
// a later look. The box names the disk and whether it is the source or the
// destination; it is withdrawn the moment the call it asks about returns or
// its run ends. Retry waits on, and the page is asked again once the disk
// has kept silent that long again.
#pragma once

#include <pthread.h>

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "CDeviceOfflineGuard.h"

class CNoAnswerPrompt {
public:
    explicit CNoAnswerPrompt(CDeviceOfflineGuard::Kind kind);
    // Withdraws the question still open.
    ~CNoAnswerPrompt();
    CNoAnswerPrompt(const CNoAnswerPrompt&) = delete;
    CNoAnswerPrompt& operator=(const CNoAnswerPrompt&) = delete;

    // Looks once at the calls of the run on thread `run`: asks when one has
    // not answered for long enough, withdraws the question once the call it
    // asks about returned; true once the user answered cancel.
    bool Cancelled(pthread_t run);
    // Withdraws the question still open: its run ended.
    void Withdraw();

    // The name the user knows the scanned disk by, as its drive tile shows
    // it; the box names the source so (without one, as "the source disk").
    static void NameSource(const QString& name);

private:
    // Set once by the box's answer, read at the next look.
    struct tagReply {
        std::optional<unsigned> answer;
    };

    CDeviceOfflineGuard::Kind m_kind;
    std::shared_ptr<tagShownQuestion> m_question;  // while it is asked
    std::shared_ptr<tagReply> m_reply;
    uint64_t m_call = 0;                                            // the call it asks about
    std::optional<std::chrono::steady_clock::time_point> m_toldAt;  // when retry was answered
};
