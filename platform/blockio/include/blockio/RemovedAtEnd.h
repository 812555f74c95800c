// A file that is nobody's until it is whole (a copy's hidden part), kept
// while it is written. A process that ends while a call under way holds
// that file's volume (a write a frozen file system holds) cannot remove it
// itself: the thread in the call sleeps in the kernel until the volume
// takes writes again, and never runs on. The end of the process hands such
// files to a child, "tolvarec-holder" in a process listing, that removes
// each once the process is wholly gone (its held call returned), and only
// while its name still leads to the very file made, with the rights of the
// file's owner; it waits ten minutes at most, as the device holder does.
#pragma once

namespace blockio {

class RemovedAtEnd {
public:
    // The file `name` of the folder open as folderFd, open as fileFd; both
    // are duplicated, the caller keeps its own.
    RemovedAtEnd(int folderFd, const char* name, int fileFd);
    ~RemovedAtEnd();
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

    // At the end of a process that calls under way hold (CallUnderWay):
    // hands the files kept now to the child, which outlives the process.
    static void HandOn();

private:
    int m_slot = -1;  // none when every slot was taken
};

}  // namespace blockio
