// The descriptors reads are under way on, for the end of the process: the
// last close of a block device waits for the pages a read still has in
// flight, so a process that ends while its disk hangs hands those devices
// on to a child that keeps them open until they answer (CallUnderWay.cpp).
#pragma once

namespace blockio {

// Kept on the reading thread for as long as a read of the descriptor takes.
class ReadUnderWay {
public:
    explicit ReadUnderWay(int fd);
    ~ReadUnderWay();
    ReadUnderWay(const ReadUnderWay&) = delete;
    ReadUnderWay& operator=(const ReadUnderWay&) = delete;

private:
    int m_slot = -1;  // none when every slot was taken
};

}  // namespace blockio
