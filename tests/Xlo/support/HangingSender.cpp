// Stands in for the sender program in the sender thread's tests: writes the
// file behind the mailbox descriptor it inherited (its second argument) and
// its own id to the files the environment names, then lives on without
// taking anything.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const char* mailboxFile = std::getenv("XLO_STANDIN_MAILBOX_FILE");
    const char* pidFile = std::getenv("XLO_STANDIN_PID_FILE");
    if (argc < 3 || mailboxFile == nullptr || pidFile == nullptr) return 1;
    char mailbox[4096] = {};
    const std::string descriptor = std::string("/proc/self/fd/") + argv[2];
    if (readlink(descriptor.c_str(), mailbox, sizeof(mailbox) - 1) <= 0) return 1;
    std::ofstream(mailboxFile) << mailbox << "\n";
    std::ofstream(pidFile) << getpid() << "\n";
    sleep(30);
    return 0;
}
