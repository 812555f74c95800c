// How one disk fares while it is read: gone, stopped answering, a look at it
// given up, or answering. A loss is a fact about the disk, not about one
// reader of it: every handle of the medium (the whole disk's, each slice's,
// an image's) shares its one health, so a loss any reader met is read by the
// run whose handle never read that place.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "Common/CDRDeviceCall.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

class CDRDeviceHealth {
public:
    // The health of the medium an open descriptor reads: a block device's
    // disk as the kernel numbers its attach (its slices share it), an image
    // file by its device and inode. Handles of one medium get the same one
    // while any of them lives; a descriptor that cannot be told gets one of
    // its own. A disk number handed on to another medium never hands on
    // its health. A medium found gone or silent that opens again starts a
    // health of its own for the handles opened from then on.
    static std::shared_ptr<CDRDeviceHealth> OfMedium(int fd);

    // Set once a call on the disk was left unanswered (CDRDeviceCall).
    const CDRDeviceCall::Unanswered& UnansweredFlag() const { return m_unanswered; }

    // A read found the disk gone (or silent); true for the first finding,
    // which alone is logged.
    bool NoteGone(eSourceLoss cause);
    // Whether nothing can be read of it now: gone, or a call on it left.
    bool IsGone() const;
    // Whether a read found it gone or silent; a call left by a run the user
    // ended is no such finding until the next read meets it.
    bool FoundGone() const;
    // Whether it stopped answering (may answer again) rather than went.
    bool IsSilent() const;
    // Why nothing is read now; None while it is read.
    eSourceLoss Cause() const;
    // The disk answers again as the same medium: read it again.
    void Revive();

    // A look a run relies on was given up while the disk did not answer
    // (the listing's reads of the medium beside the run among them: the
    // first OfMedium listens for them): the run is not whole. True the
    // first time since ForgetGivenUp.
    bool NoteGivenUp();
    bool GivenUp() const { return m_givenUp.load(); }
    // A new run starts: a look given up for an earlier one is no part of it.
    void ForgetGivenUp() { m_givenUp.store(false); }

    // A probe past every cache found it answering: failed reads shortly
    // after are taken as damaged places, not as a disk gone.
    void NoteProbeAnswered();
    // Whether a failed read falls within that quiet time (it is counted).
    bool TakenAsAnswering();

private:
    CDRDeviceCall::Unanswered m_unanswered = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_gone{false};
    std::atomic<eSourceLoss> m_cause{eSourceLoss::None};
    std::atomic<bool> m_givenUp{false};

    std::mutex m_probeLock;
    bool m_probeAnswered = false;
    std::chrono::steady_clock::time_point m_probeAnsweredAt;
    unsigned m_failuresSinceProbe = 0;
};

}  // namespace NORV
