// Where direct reads are refused, the read past the caches drops the range's
// cached pages before it reads again. A loop device that reads its image
// through the image's own cache keeps what was read of it in the device's
// cache; the image is then changed behind it, so that only a read that
// dropped those pages sees the change. Direct reads are refused, as a file
// system without them refuses them, by a filter on the reading thread alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "DiskImageTools.h"
#include "TestFolder.h"
#include "blockio/BlockIo.h"

namespace {

#if defined(__x86_64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArchitecture = 0;
#endif

constexpr size_t kBlock = 0x1000;  // 4 KiB

// From here on, an open with O_DIRECT on this thread fails with EINVAL.
bool RefuseDirectOpens()
{
    // The flags are openat's third argument; their low word holds O_DIRECT.
    constexpr uint32_t kFlagsWord = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsWord),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECT, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof(rules) / sizeof(rules[0])), rules};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Closes what an open handed back.
struct Closer {
    int fd;
    ~Closer()
    {
        if (fd >= 0) ::close(fd);
    }
};

TEST(ReadPastCaches, WhereDirectReadsAreRefusedDropsTheCachedPagesFirst)
{
    if (kArchitecture == 0) GTEST_SKIP() << "no system-call filter written for this processor";
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    const std::string image = dir.File("disk.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, std::vector<uint8_t>(16 * kBlock, 'A')));
    const CAttachedLoop loop(image);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    const blockio::OpenedNode opened = blockio::OpenForReading(loop.Node(), blockio::kAcceptBlockDevice);
    ASSERT_GE(opened.fd, 0);
    const Closer closer{opened.fd};
    std::string cached(kBlock, '\0');
    ASSERT_EQ(blockio::ReadFully(opened.fd, cached.data(), kBlock, kBlock).bytes, kBlock);
    ASSERT_TRUE(WriteFileBytes(image, kBlock, std::vector<uint8_t>(kBlock, 'B')));
    ASSERT_EQ(blockio::ReadFully(opened.fd, cached.data(), kBlock, kBlock).bytes, kBlock);
    ASSERT_EQ(cached, std::string(kBlock, 'A')) << "the device's cache did not keep the first read";

    bool refused = false;
    int directError = 0;
    std::string past(kBlock, '\0');
    blockio::ReadResult r;
    std::thread reader([&] {
        refused = RefuseDirectOpens();
        if (!refused) return;
        directError = ::open(loop.Node().c_str(), O_RDONLY | O_DIRECT) < 0 ? errno : 0;
        r = blockio::ReadPastCaches(opened.fd, past.data(), kBlock, kBlock);
    });
    reader.join();
    ASSERT_TRUE(refused) << "no filter could be set";
    ASSERT_EQ(directError, EINVAL) << "direct reads were not refused";
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(r.bytes, kBlock);
    EXPECT_EQ(past, std::string(kBlock, 'B')) << "read from the device's cache, not from the device";
}

}  // namespace
