/*
 * Keeps one process-wide answer bound in an atomic, starting at kAnswerWithin until SetAnswerBound
 * replaces it.
 */
#include "diskarb/AnswerBound.h"

#include <atomic>

namespace diskarb {

namespace {

std::atomic<long long> g_answerMs{kAnswerWithin.count()};

}  // namespace

std::chrono::milliseconds AnswerBound() { return std::chrono::milliseconds(g_answerMs.load()); }

void SetAnswerBound(std::chrono::milliseconds bound) { g_answerMs.store(bound.count()); }

}  // namespace diskarb
