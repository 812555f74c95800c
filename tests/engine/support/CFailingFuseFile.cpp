/*
 * Serves one read-only image as the only file of a FUSE mount, answering the kernel on a thread of
 * its own, so a loop device over that file can be made to see I/O errors or hangs. The constructor
 * opens the image and /dev/fuse and mounts with that descriptor, then starts Serve, which reads
 * requests and passes each to Answer until the connection goes. Reads go through ReplyRead, where
 * FailAfter's byte budget is checked. Every request but INIT and DESTROY first passes
 * HoldIfStopping, which can park the server thread until AnswerAgain. The failure counters are
 * atomics shared with the test thread, while the stop state is guarded by m_stopLock.
 */
#include "CFailingFuseFile.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kFileNode = 2;
// The mount's only entry; any node id other than FUSE_ROOT_ID identifies it.
constexpr char kFileName[] = "disk.img";
// What the kernel takes for a request buffer: room for its largest write
// (4 KiB, said in the handshake) and more.
constexpr size_t kRequestBytes = 0x10000;  // 64 KiB
// Sent to the kernel as max_write in the INIT reply.
constexpr uint32_t kWriteBytes = 0x1000;   // 4 KiB
// Names are kept by the kernel a long time: they never change. Attributes
// are not kept, so that a look at the file (a loop device asked for its
// file) reaches the server as a read does, and waits with it when it stops.
constexpr uint64_t kValidSeconds = 3600;

// The root is a read-only directory; any other node is the read-only file, with blocks counted in
// 512-byte units rounded up (1000 bytes gives 2).
fuse_attr AttrOf(uint64_t node, uint64_t size)
{
    fuse_attr attr{};
    attr.ino = node;
    attr.nlink = 1;
    attr.blksize = 4096;
    if (node == FUSE_ROOT_ID) {
        attr.mode = S_IFDIR | 0555;
    } else {
        attr.mode = S_IFREG | 0444;
        attr.size = size;
        attr.blocks = (size + 511) / 512;
    }
    return attr;
}

}  // namespace

CFailingFuseFile::CFailingFuseFile(const std::string& image)
{
    // On each setup failure m_why is set and m_file stays empty, which is what Path() then
    // reports.
    m_image = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_image < 0 || fstat(m_image, &st) != 0) {
        m_why = "the image does not open: " + image;
        return;
    }
    m_size = static_cast<uint64_t>(st.st_size);
    m_mount = m_folder.File("mount");
    m_fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_folder.Path().empty() || mkdir(m_mount.c_str(), 0700) != 0 || m_fuse < 0) {
        m_why = "no /dev/fuse here";
        return;
    }
    // fd= hands the open /dev/fuse descriptor to the mount, rootmode is the root's octal directory
    // mode, allow_other lets processes other than the mounter reach the file, and max_read caps
    // each read request.
    const std::string options =
        "fd=" + std::to_string(m_fuse) + ",rootmode=40000,user_id=0,group_id=0,allow_other,max_read=131072";
    if (mount("tolvarec-failing", m_mount.c_str(), "fuse", MS_NOSUID | MS_NODEV | MS_RDONLY, options.c_str()) != 0) {
        m_why = std::string("no FUSE mount here: ") + std::strerror(errno);
        return;
    }
    m_server = std::thread([this] { Serve(); });
    // Named once the thread answers: the guard looks at the mount.
    m_guard = std::make_unique<CFuseConnectionGuard>(m_mount);
    // Set last, so a non-empty Path() means the mount and server thread are up.
    m_file = m_mount + "/" + kFileName;
}

CFailingFuseFile::~CFailingFuseFile()
{
    // Releases any request held by StopAt first, or the server thread would stay parked and join
    // would never return.
    AnswerAgain();
    if (m_server.joinable()) {
        // A forced unmount cuts the connection first, which ends the thread's
        // wait for a request; the mount then goes once nothing uses it.
        umount2(m_mount.c_str(), MNT_FORCE);
        umount2(m_mount.c_str(), MNT_DETACH);
        m_server.join();
    }
    if (m_fuse >= 0) close(m_fuse);
    if (m_image >= 0) close(m_image);
}

void CFailingFuseFile::FailAfter(uint64_t limit, uint64_t countFrom, uint64_t countTo)
{
    // m_armed is lowered while the counters are reset and raised again last, since ReplyRead
    // checks m_armed before reading the others.
    m_armed = false;
    m_served = 0;
    m_failed = false;
    m_limit = limit;
    m_countFrom = countFrom;
    m_countTo = countTo;
    m_armed = true;
}

void CFailingFuseFile::Disarm()
{
    // m_failed is cleared too, so reads after a failure are served again; m_served keeps its
    // value.
    m_armed = false;
    m_failed = false;
}

void CFailingFuseFile::StopAt(uint64_t from, uint64_t to)
{
    // Applies from the next request HoldIfStopping sees; a request already past that check is
    // still answered.
    const std::lock_guard<std::mutex> hold(m_stopLock);
    m_stopFrom = from;
    m_stopTo = to;
    m_stopArmed = true;
}

void CFailingFuseFile::AnswerAgain()
{
    {
        const std::lock_guard<std::mutex> hold(m_stopLock);
        // Clearing m_stopArmed as well as m_stopped answers the held request and all later ones;
        // stopping again needs a new StopAt.
        m_stopArmed = false;
        m_stopped = false;
    }
    m_answerAgain.notify_all();
}

void CFailingFuseFile::HoldIfStopping(uint32_t opcode, const char* body, size_t bodyBytes)
{
    std::unique_lock<std::mutex> hold(m_stopLock);
    if (!m_stopArmed) return;
    // A range with from not below to stops at any request. Otherwise a read stops when it overlaps
    // the range: with [10000, 10001), a read of 4096 bytes at 8192 covers 8192 to 12288 and is
    // held.
    bool reached = m_stopFrom >= m_stopTo;
    if (opcode == FUSE_READ) {
        fuse_read_in read{};
        std::memcpy(&read, body, std::min(bodyBytes, sizeof(read)));
        reached = reached || (read.offset < m_stopTo && read.offset + read.size > m_stopFrom);
    }
    // Once stopped, nothing is answered: the requests that follow queue in the kernel.
    if (!reached) return;
    m_stopped = true;
    // The predicate rechecks m_stopped, so a spurious wakeup leaves the thread parked.
    m_answerAgain.wait(hold, [this] { return !m_stopped.load(); });
}

void CFailingFuseFile::Serve()
{
    std::vector<char> request(kRequestBytes);
    for (;;) {
        // EINTR and ENOENT are retried; any other error or a read shorter than a request header
        // ends the thread, as happens once the connection is cut.
        const ssize_t got = read(m_fuse, request.data(), request.size());
        if (got < 0 && (errno == EINTR || errno == ENOENT)) continue;
        if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
        if (!Answer(request.data(), static_cast<size_t>(got))) return;
    }
}

bool CFailingFuseFile::Answer(const char* request, size_t length)
{
    fuse_in_header in{};
    std::memcpy(&in, request, sizeof(in));
    const char* body = request + sizeof(in);
    const size_t bodyBytes = length - sizeof(in);
    // INIT and DESTROY are never held, so the mount can come up and go down while a stop is armed.
    if (in.opcode != FUSE_INIT && in.opcode != FUSE_DESTROY) HoldIfStopping(in.opcode, body, bodyBytes);
    switch (in.opcode) {
    case FUSE_INIT: {
        fuse_init_in init{};
        std::memcpy(&init, body, std::min(bodyBytes, sizeof(init)));
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        // Agrees on the lower of the kernel's minor version and the one these headers know.
        out.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_readahead = init.max_readahead;
        out.max_write = kWriteBytes;
        Reply(in.unique, 0, &out, sizeof(out));
        return true;
    }
    case FUSE_LOOKUP: {
        const std::string name(body, strnlen(body, bodyBytes));
        // Only the name kFileName under the root exists; every other lookup answers ENOENT.
        if (in.nodeid != FUSE_ROOT_ID || name != kFileName) {
            Reply(in.unique, -ENOENT, nullptr, 0);
            return true;
        }
        fuse_entry_out out{};
        out.nodeid = kFileNode;
        out.entry_valid = kValidSeconds;
        out.attr = AttrOf(kFileNode, m_size);
        Reply(in.unique, 0, &out, sizeof(out));
        return true;
    }
    case FUSE_GETATTR: {
        fuse_attr_out out{};
        out.attr = AttrOf(in.nodeid, m_size);
        Reply(in.unique, 0, &out, sizeof(out));
        return true;
    }
    case FUSE_OPEN: {
        // No page cache: every read of the file is asked here.
        fuse_open_out out{};
        out.open_flags = FOPEN_DIRECT_IO;
        Reply(in.unique, 0, &out, sizeof(out));
        return true;
    }
    case FUSE_READ: {
        fuse_read_in read{};
        std::memcpy(&read, body, std::min(bodyBytes, sizeof(read)));
        ReplyRead(in.unique, read.offset, read.size);
        return true;
    }
    case FUSE_STATFS: {
        fuse_statfs_out out{};
        out.st.bsize = 4096;
        out.st.namelen = 255;
        Reply(in.unique, 0, &out, sizeof(out));
        return true;
    }
    case FUSE_RELEASE:
    case FUSE_FLUSH: Reply(in.unique, 0, nullptr, 0); return true;
    // Asked without a reply.
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT: return true;
    // After the DESTROY reply, false ends Serve.
    case FUSE_DESTROY: Reply(in.unique, 0, nullptr, 0); return false;
    default: break;
    }
    // Any opcode not handled above is answered ENOSYS.
    Reply(in.unique, -ENOSYS, nullptr, 0);
    return true;
}

void CFailingFuseFile::ReplyRead(uint64_t unique, uint64_t offset, uint32_t size)
{
    // Clips the read at the image's end: for a 10000-byte image, 4096 bytes asked at 8192 give
    // 1808; an offset at or past the end gives 0, an empty reply.
    const uint64_t bytes = offset < m_size ? std::min<uint64_t>(size, m_size - offset) : 0;
    if (m_armed.load()) {
        // Only the part of the read inside [countFrom, countTo) counts. With limit 4096 and
        // nothing served, a counted 4096 is still served (4096 is not above it); the next read
        // that counts even one byte fails, and m_failed then fails every read, whatever its range.
        const uint64_t from = std::max(offset, m_countFrom.load());
        const uint64_t to = std::min(offset + bytes, m_countTo.load());
        const uint64_t counted = to > from ? to - from : 0;
        if (m_failed.load() || m_served.load() + counted > m_limit.load()) {
            m_failed = true;
            Reply(unique, -EIO, nullptr, 0);
            return;
        }
        m_served += counted;
    }
    std::vector<char> data(bytes);
    // pread may return fewer bytes than asked; the reply carries just what it got.
    const ssize_t got = bytes == 0 ? 0 : pread(m_image, data.data(), data.size(), static_cast<off_t>(offset));
    if (got < 0) {
        Reply(unique, -EIO, nullptr, 0);
        return;
    }
    Reply(unique, 0, data.data(), static_cast<size_t>(got));
}

void CFailingFuseFile::Reply(uint64_t unique, int error, const void* payload, size_t bytes)
{
    fuse_out_header out{};
    out.unique = unique;
    out.error = error;
    // len covers the header and payload; with no payload only the header is written.
    out.len = static_cast<uint32_t>(sizeof(out) + bytes);
    iovec parts[2] = {{&out, sizeof(out)}, {const_cast<void*>(payload), bytes}};
    // A reply the kernel no longer waits for (an interrupted read) is refused: nothing to do.
    (void)writev(m_fuse, parts, bytes > 0 ? 2 : 1);
}
