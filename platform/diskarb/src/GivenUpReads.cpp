/*
 * Keeps one process-wide listener in an atomic and passes each given-up read's medium name to it,
 * if one is set.
 */
#include "diskarb/GivenUpReads.h"

#include <atomic>

namespace diskarb {

namespace {

std::atomic<GivenUpListener> g_listener{nullptr};

}  // namespace

void ListenForGivenUpReads(GivenUpListener listener) { g_listener.store(listener); }

void TellGivenUpRead(const std::string& medium)
{
    if (const GivenUpListener listener = g_listener.load()) listener(medium);
}

}  // namespace diskarb
