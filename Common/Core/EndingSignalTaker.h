// The ending signals (kEndingSignals) are blocked in every thread and taken
// by a thread of their own with sigwaitinfo. A handler runs on whichever
// thread the kernel picks, and a thread in a wait only a fatal signal wakes
// (a look at a file on a mount whose daemon stopped) never runs it: taken
// apart, no state of any other thread can swallow a signal.
#pragma once

namespace BaseCore {

// Told of a signal taken, on the taking thread.
using EndingSignalListener = void (*)(int signal);

// Blocks the ending signals in the calling thread and starts the thread that
// takes them; once per process, first in main(), before any thread starts,
// so that every thread inherits the mask (a child a program start makes
// gets an empty one). A signal ignored at that moment (nohup, a background
// job) is left unblocked and stays ignored.
void TakeEndingSignals();

// Who is told of each signal taken from now on; null: nobody, and a signal
// taken ends the process at once with 128 + its number, as a shell reports
// a program the signal ended.
void ListenToEndingSignals(EndingSignalListener listener);

}  // namespace BaseCore
