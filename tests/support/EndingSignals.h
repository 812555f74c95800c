// The signals that end a run as its user's stop does, each named by how a
// user sends it: the cases of every test of that ending.
#pragma once

#include <signal.h>

struct tagEndingSignal {
    const char* why;
    int signal;
};

// clang-format off
inline constexpr tagEndingSignal kEndingSignals[] = {
    {"kill", SIGTERM},
    {"Ctrl+C", SIGINT},
    {"a closed terminal", SIGHUP},
    {"Ctrl+\\", SIGQUIT},
    {"an alarm she set before it started", SIGALRM},
    {"a reader that went away", SIGPIPE},
    {"kill -USR1", SIGUSR1},
    {"kill -USR2", SIGUSR2},
    {"her processor-time limit", SIGXCPU},
    {"her file-size limit", SIGXFSZ},
    {"her virtual timer", SIGVTALRM},
    {"her profiling timer", SIGPROF},
};
// clang-format on
