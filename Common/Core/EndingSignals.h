// Every signal whose default ends the program and that reaches a program an
// ordinary user started as root: the terminal's (hang-up, Ctrl-C, Ctrl-\),
// those sudo passes on from her, and those of the limits and timers she set
// before it started. The program's own faults (SIGSEGV, SIGABRT, ...) are
// left to the sanitizers; SIGKILL cannot be caught.
#pragma once

#include <signal.h>

namespace BaseCore {

inline constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM,   SIGPIPE,
                                         SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

}  // namespace BaseCore
