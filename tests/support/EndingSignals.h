// The signals that end a run as its user's stop does, each named by how a
// user sends it: the cases of every test of that ending.
#pragma once

#include <signal.h>

struct tagEndingSignal {
    const char* why;
    int signal;
};

inline constexpr tagEndingSignal kEndingSignals[] = {
    {"kill", SIGTERM}, {"Ctrl+C", SIGINT}, {"a closed terminal", SIGHUP}};
