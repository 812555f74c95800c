// The one way the code starts another program: an argument vector, never a
// shell. Everything the child needs is prepared before the fork, so the
// child of a threaded process only makes system calls before it executes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/UserAccount.h"

namespace BaseCore {

// The system's own folders for programs, searched as root.
constexpr char kSystemSearchPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// The exit status of a child that could not run its program (-2 as a byte).
constexpr int kCannotStartStatus = 254;

struct tagProgramStart {
    std::string path;                                     // the program's file, when programFd is not given
    int programFd = -1;                                   // the program's open file, executed as it is
    std::vector<std::string> args;                        // the argument vector, args[0] included
    std::optional<std::vector<std::string>> environment;  // "NAME=value" texts; none: this process's own
    std::optional<tagUserAccount> runAs;                  // the child takes its groups and ids first
    std::vector<int> inheritedFds;                        // open files the program keeps, under their numbers
    bool newSession = false;                              // a terminal's hang-up does not reach the child
    bool ignoreHangUp = false;
    bool stopBeforeExec = false;  // the child stops itself right before executing
    bool waitForExec = true;      // see StartProgram
    // The child forks once more and waits for the grandchild, which runs the
    // program: the program keeps a living parent though the caller ends
    // (pkexec refuses to serve, or hangs, once its parent has gone). The
    // returned id is then the keeper's; it ends with status 0.
    bool keepParent = false;
    // With keepParent: the line (newline included) the keeper writes to its
    // standard error when the program ends with that exit status, so a
    // failure nobody waits for is still told.
    std::vector<std::pair<int, std::string>> keeperNotes;
};

// Forks a child that runs the program with an empty signal mask. With
// waitForExec (and no stop before the exec) the call returns once the child
// runs the program; a child that could not (no such file, rights not taken)
// is reaped and the call fails with the child's errno. Otherwise the call
// returns at once and such a child ends with kCannotStartStatus. The child's
// id, or -1 with errno set. A program run through its descriptor must be a
// compiled program: a script's interpreter could not open the file again.
pid_t StartProgram(const tagProgramStart& start);

// name itself when it holds a "/" and may be executed; else the first
// regular, executable file of that name in the absolute folders of
// searchPath; "" when there is none.
std::string FindProgram(const std::string& name, const std::string& searchPath);

// Where a program name is looked for: PATH, except as root, where the
// caller's PATH is not trusted to pick the program and the system's folders
// are searched.
std::string ProgramSearchPath();

}  // namespace BaseCore
