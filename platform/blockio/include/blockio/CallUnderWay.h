// A call that may never come back: a read of a disk that hangs, a look at a
// file on a mount whose daemon stopped. The thread making it sleeps in the
// kernel until the device answers, and nothing can wake it but the end of
// the process.
//
// A process that ends while such a call is under way ends at once, with the
// status it was given, without its exit handlers and static destructors: the
// thread could come back into objects they free, and a leak check stops
// every thread first, which would wait on that one for good. The block
// devices reads are under way on are handed to a child, "tolvarec-holder"
// in a process listing, that keeps them open until their reads end, ten
// minutes at most: the last close of a device waits for the pages a read
// has in flight, which would hold the end of the process, and the next
// open of the device, for as long as the disk hangs. A device a holder
// holds already is left to it: one holder per device. Files a held write
// leaves half made (RemovedAtEnd) go to a child of their own.
#pragma once

namespace blockio {

// Kept on the calling thread for as long as the call is under way.
class CallUnderWay {
public:
    CallUnderWay();
    ~CallUnderWay();
    CallUnderWay(const CallUnderWay&) = delete;
    CallUnderWay& operator=(const CallUnderWay&) = delete;
};

}  // namespace blockio
