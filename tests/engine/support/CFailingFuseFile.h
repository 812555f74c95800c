// An image served as the one file of a FUSE file system of the test's own,
// answered on a thread of this object: a loop device over it is a real
// device whose reads the test makes fail from a chosen point on, as every
// read fails once a disk's connection was cut (an aborted FUSE connection,
// a pulled cable), or go unanswered from a chosen read on, as on a disk
// that hangs. The file is opened without a page cache, so every read
// of it reaches the thread. Path() is empty when no FUSE file system can be
// mounted here (no root, no /dev/fuse); Why() then says why.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CFuseConnectionGuard.h"
#include "TestFolder.h"

class CFailingFuseFile {
public:
    explicit CFailingFuseFile(const std::string& image);
    // Cuts the connection (a read still asked fails) and unmounts.
    ~CFailingFuseFile();
    CFailingFuseFile(const CFailingFuseFile&) = delete;
    CFailingFuseFile& operator=(const CFailingFuseFile&) = delete;

    const std::string& Path() const { return m_file; }
    const std::string& Why() const { return m_why; }

    // Counts the bytes served within [countFrom, countTo) of the file from
    // now on; once a read would take the count past limit, it and every
    // read after it, wherever it reads, fail (EIO).
    void FailAfter(uint64_t limit, uint64_t countFrom = 0, uint64_t countTo = UINT64_MAX);
    // Every read is served again; nothing is counted.
    void Disarm();
    // Stops answering once a read reaches [from, to) of the file, or at the
    // next request of any kind (a look at the file included) when from is
    // not below to: that request and every one after it wait unanswered, as
    // on a disk that hangs, until AnswerAgain.
    void StopAt(uint64_t from, uint64_t to);
    void AnswerAgain();
    // Whether a request waits unanswered now.
    bool Stopped() const { return m_stopped.load(); }
    // The bytes counted since the last FailAfter.
    uint64_t Served() const { return m_served.load(); }
    // Whether a read failed since the last FailAfter.
    bool Failed() const { return m_failed.load(); }

private:
    void Serve();
    // Answers one request; false once the connection is gone.
    bool Answer(const char* request, size_t length);
    void Reply(uint64_t unique, int error, const void* payload, size_t bytes);
    void ReplyRead(uint64_t unique, uint64_t offset, uint32_t size);
    // Waits while the request is to go unanswered.
    void HoldIfStopping(uint32_t opcode, const char* body, size_t bodyBytes);

    CTestFolder m_folder;
    std::string m_mount;
    std::string m_file;
    std::string m_why;
    int m_image = -1;
    int m_fuse = -1;
    uint64_t m_size = 0;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_failed{false};
    std::atomic<uint64_t> m_limit{0};
    std::atomic<uint64_t> m_served{0};
    std::atomic<uint64_t> m_countFrom{0};
    std::atomic<uint64_t> m_countTo{0};
    std::mutex m_stopLock;
    std::condition_variable m_answerAgain;
    bool m_stopArmed = false;
    uint64_t m_stopFrom = 0;
    uint64_t m_stopTo = 0;
    std::atomic<bool> m_stopped{false};
    std::thread m_server;
    // Cuts the connection if the process ends with a read of it unanswered.
    std::unique_ptr<CFuseConnectionGuard> m_guard;
};
