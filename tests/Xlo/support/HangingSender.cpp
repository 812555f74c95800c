// Stands in for the sender program in the sender thread's tests: writes the
// mailbox it was given (its second argument) and its own id to the files
// the environment names, then lives on without taking anything.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    const char* mailboxFile = std::getenv("XLO_STANDIN_MAILBOX_FILE");
    const char* pidFile = std::getenv("XLO_STANDIN_PID_FILE");
    if (argc < 3 || mailboxFile == nullptr || pidFile == nullptr) return 1;
    std::ofstream(mailboxFile) << argv[2] << "\n";
    std::ofstream(pidFile) << getpid() << "\n";
    sleep(30);
    return 0;
}
