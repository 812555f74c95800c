/*
 * Exercises the blockio helpers on ordinary files, folders and a pipe inside temporary folders.
 * The cases cover OpenForReading's checks on the kind of node and on its descriptor flags, reads
 * inside, across and past the end, DeviceSize, and IdentityOf. Each opened descriptor goes to a
 * DescriptorCloser, so it closes when its case or test ends. Every read is compared with the
 * generated content, and a sentinel byte placed after the buffer's used part catches stray writes.
 */
#include "blockio/BlockIo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "DescriptorCloser.h"
#include "TestFolder.h"

namespace {

using blockio::eNodeKind;

// Byte i is (7i + 3) mod 256, so 0 gives 3 and 1 gives 10, and neighbouring bytes always differ.
std::string Bytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

TEST(OpenForReading, AcceptsOnlyTheKindsAskedForAndChecksWhatWasOpened)
{
    CTestFolder dir;
    const std::string file = dir.Write("disk.img", Bytes(4096));
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    struct Case {
        const char* why;
        std::string path;
        unsigned accepted;
        bool opens;
        int error;
        eNodeKind kind;
    };
    // The kinds an image may be: a file or a block device.
    const unsigned image = blockio::kAcceptFile | blockio::kAcceptBlockDevice;
    const Case kCases[] = {
        {"a file", file, image, true, 0, eNodeKind::File},
        {"a folder where an image is wanted", dir.File("folder"), image, false, 0, eNodeKind::Folder},
        {"a folder where one is accepted", dir.File("folder"), image | blockio::kAcceptFolder, true, 0,
         eNodeKind::Folder},
        {"a pipe is refused without waiting for a writer", dir.File("pipe"), image, false, 0, eNodeKind::Other},
        {"a file where only folders are wanted", file, blockio::kAcceptFolder, false, 0, eNodeKind::File},
        {"nothing there", dir.File("missing"), image, false, ENOENT, eNodeKind::Other},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Runs the open on a thread of its own, since opening a pipe for reading can block until a
        // writer comes.
        auto opening = std::async(std::launch::async, [&] { return blockio::OpenForReading(c.path, c.accepted); });
        // Five seconds without an answer count as a blocked open.
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Lets the blocked open return before the test fails.
            DescriptorCloser writer{::open(c.path.c_str(), O_WRONLY | O_NONBLOCK)};
            DescriptorCloser opened{opening.get().fd};
            FAIL() << "the open blocked";
        }
        const blockio::OpenedNode opened = opening.get();
        DescriptorCloser closer{opened.fd};
        EXPECT_EQ(opened.fd >= 0, c.opens);
        // A refused kind gives no descriptor and error 0 but still reports the kind it found; only
        // the missing node carries an errno, ENOENT, with kind Other.
        EXPECT_EQ(opened.error, c.error);
        EXPECT_EQ(opened.kind, c.kind);
        if (opened.fd >= 0) {
            // Only the non-blocking and access-mode bits are kept; O_RDONLY alone means read-only
            // with O_NONBLOCK clear.
            EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY) << "blocking, read-only";
            EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
        }
    }
}

TEST(ReadFully, ServesTheRequestUpToTheEndOfTheDevice)
{
    CTestFolder dir;
    // Just over 3 MiB, so reading everything at once is a large request that does not end on a
    // round size.
    const std::string content = Bytes(3 * 1024 * 1024 + 100);
    const blockio::OpenedNode opened = blockio::OpenForReading(dir.Write("disk.img", content), blockio::kAcceptFile);
    ASSERT_GE(opened.fd, 0);
    DescriptorCloser closer{opened.fd};
    struct Case {
        const char* why;
        uint64_t offset;
        size_t length;
        size_t served;
    };
    const Case kCases[] = {
        {"everything at once", 0, content.size(), content.size()},
        {"inside", 12345, 70000, 70000},
        {"over the end: what there is", content.size() - 50, 512, 50},
        {"at the end", content.size(), 512, 0},
        {"far past the end", content.size() * 4, 512, 0},
        {"nothing asked", 100, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // One byte more than asked, all set to 0x5A, so a write just past what was served shows.
        std::vector<char> buffer(c.length + 1, '\x5A');
        const blockio::ReadResult r = blockio::ReadFully(opened.fd, buffer.data(), c.length, c.offset);
        EXPECT_EQ(r.bytes, c.served);
        EXPECT_EQ(r.error, 0) << "the end of a device is no failure";
        // The offset is clamped because substr throws for a start past the end, as in the
        // far-past-the-end case at four times the size.
        EXPECT_EQ(std::string(buffer.data(), r.bytes),
                  content.substr(std::min<size_t>(c.offset, content.size()), c.served));
        EXPECT_EQ(buffer[c.served], '\x5A') << "nothing written past what was served";
    }
    char byte = 0;
    // An invalid descriptor gives no bytes and the error EBADF.
    const blockio::ReadResult bad = blockio::ReadFully(-1, &byte, 1, 0);
    EXPECT_EQ(bad.bytes, 0u);
    EXPECT_EQ(bad.error, EBADF);
}

// A read past the caches gives the bytes the device holds, whether its file
// system takes O_DIRECT (the temporary folder's disk) or refuses it (tmpfs
// before Linux 6.6), at any offset and length, and of the node the
// descriptor stands for, not of whatever its name leads to now.
TEST(ReadPastCaches, ReadsWhatTheOpenedNodeHoldsOnEveryFileSystem)
{
    const std::string content = Bytes(3 * 4096 + 700);
    struct Case {
        const char* why;
        uint64_t offset;
        size_t length;
        size_t served;
    };
    // clang-format off
    const Case kCases[] = {
        {"one aligned sector", 4096, 512, 512},
        {"unaligned, across a block", 4000, 600, 600},
        {"over the end: what there is", content.size() - 100, 512, 100},
        {"at the end", content.size(), 512, 0},
    };
    // clang-format on
    for (const std::string& parent : {std::filesystem::temp_directory_path().string(), std::string("/dev/shm")}) {
        // Where the folder cannot be made under a parent, its Path is empty and that parent is
        // skipped.
        CTestFolder dir(parent);
        if (dir.Path().empty()) continue;  // no tmpfs here
        SCOPED_TRACE(parent);
        const std::string path = dir.Write("disk.img", content);
        const blockio::OpenedNode opened = blockio::OpenForReading(path, blockio::kAcceptFile);
        ASSERT_GE(opened.fd, 0);
        DescriptorCloser closer{opened.fd};
        // Renames another 8192-byte file over the name after opening, so a read that went by name
        // instead of by descriptor would see X bytes.
        ASSERT_EQ(std::rename(dir.Write("other.img", std::string(8192, 'X')).c_str(), path.c_str()), 0);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.why);
            std::vector<char> buffer(c.length + 1, '\x5A');
            // The cases include an unaligned start at 4000 with a length of 600, which crosses the
            // boundary at 4096.
            const blockio::ReadResult r = blockio::ReadPastCaches(opened.fd, buffer.data(), c.length, c.offset);
            EXPECT_EQ(r.error, 0);
            EXPECT_EQ(r.bytes, c.served);
            EXPECT_EQ(std::string(buffer.data(), r.bytes),
                      content.substr(std::min<size_t>(c.offset, content.size()), c.served));
            // Only the asked length may be touched, so the sentinel sits at buffer[length] rather
            // than just after what was served.
            EXPECT_EQ(buffer[c.length], '\x5A') << "nothing written past what was asked";
        }
    }
    char byte = 0;
    EXPECT_EQ(blockio::ReadPastCaches(-1, &byte, 1, 0).error, EBADF);
}

TEST(DeviceSize, FilesByTheirLengthOtherKindsNot)
{
    CTestFolder dir;
    const blockio::OpenedNode file = blockio::OpenForReading(dir.Write("disk.img", Bytes(10000)), blockio::kAcceptFile);
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    const blockio::OpenedNode folder = blockio::OpenForReading(dir.File("folder"), blockio::kAcceptFolder);
    DescriptorCloser closeFile{file.fd}, closeFolder{folder.fd};
    // A file's size is its length in bytes; a folder or an invalid descriptor has none.
    EXPECT_EQ(blockio::DeviceSize(file.fd), std::optional<uint64_t>(10000));
    EXPECT_EQ(blockio::DeviceSize(folder.fd), std::nullopt);
    EXPECT_EQ(blockio::DeviceSize(-1), std::nullopt);
}

TEST(IdentityOf, TellsAFileFromTheOneThatTookItsPlace)
{
    CTestFolder dir;
    const std::string path = dir.Write("disk.img", Bytes(512));
    const blockio::OpenedNode first = blockio::OpenForReading(path, blockio::kAcceptFile);
    const blockio::OpenedNode again = blockio::OpenForReading(path, blockio::kAcceptFile);
    // The first file stays open through two descriptors, so its node cannot be reused by the file
    // renamed over its name.
    ASSERT_EQ(std::rename(dir.Write("other.img", Bytes(512)).c_str(), path.c_str()), 0);
    const blockio::OpenedNode replaced = blockio::OpenForReading(path, blockio::kAcceptFile);
    DescriptorCloser a{first.fd}, b{again.fd}, c{replaced.fd};
    ASSERT_TRUE(blockio::IdentityOf(first.fd).has_value());
    // Two opens of the same node give equal identities, while the new node at the same path
    // differs.
    EXPECT_EQ(blockio::IdentityOf(first.fd), blockio::IdentityOf(again.fd));
    EXPECT_NE(blockio::IdentityOf(first.fd), blockio::IdentityOf(replaced.fd));
    EXPECT_EQ(blockio::IdentityOf(-1), std::nullopt);
}

}  // namespace
