/*
 * Tests the descriptor-based file calls: opening by mode, reading, writing, seeking, cutting,
 * creating, sizes, moves, deletes and existence checks. Each call returns -1, 0 or false on
 * failure and leaves a code and message in the record, which ExpectRecord checks. Descriptors
 * travel as long long. LoopDevice attaches an image file through losetup so that two tests can try
 * block devices, and those tests skip where no device can be attached.
 */
#include "TarskBased/TarskFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "TarskBased/TarskErrors.h"
#include "TarskRecord.h"
#include "TestFolder.h"

namespace TarskBased {
namespace {

// Reads a whole file as raw bytes, to check its contents after the calls under test.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mode 3 is refused, and so is 0x43, whose low bits are also 3, while 0x40 opens, so only the low
// bits decide the mode; every opened descriptor carries close-on-exec.
TEST(TarskFile, OpenChecksTheModeAndClearsTheRecord)
{
    CTestFolder folder;
    std::string path = folder.Write("ten.bin", "0123456789");
    std::string missing = folder.File("missing");
    struct Case {
        const char* why;
        std::string name;
        unsigned short mode;
        int code;
        std::string message;
    } cases[] = {
        {"mode 3", path, 3, kErrBadFileName, "file_open error: bad access mode, filename = " + path},
        {"only the low bits count", path, 0x43, kErrBadFileName, "file_open error: bad access mode"},
        {"missing file", missing, kFileReadOnly, kErrFileSystemCall,
         "file_open error, filename = " + missing + ": errno: 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(file_open(c.name, c.mode), -1);
        ExpectRecord(c.code, c.message);
    }
    const unsigned short openModes[] = {kFileReadOnly, kFileWriteOnly, kFileReadWrite, 0x40};
    for (unsigned short mode : openModes) {
        SCOPED_TRACE(mode);
        // Soiling the record first shows that a successful open clears it to code 0.
        SoilRecord();
        long long fd = file_open(path, mode);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0);
        EXPECT_TRUE(fcntl(static_cast<int>(fd), F_GETFD) & FD_CLOEXEC);
        file_close(fd);
    }
}

TEST(TarskFile, ReadReportsEndOfFileAsFailure)
{
    CTestFolder folder;
    long long fd = file_open(folder.Write("ten.bin", "0123456789"), kFileReadOnly);
    ASSERT_GE(fd, 0);
    char buffer[64];
    EXPECT_EQ(file_read(fd, buffer, sizeof(buffer)), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // Once the ten bytes are read, the next read returns -1 with kErrEndOfFile instead of 0.
    EXPECT_EQ(file_read(fd, buffer, sizeof(buffer)), -1);
    ExpectRecord(kErrEndOfFile, "End of file");
    EXPECT_EQ(file_read(fd, nullptr, 1), -1);
    ExpectRecord(kErrBadPointer, "Bad pointer");
    EXPECT_EQ(file_read(fd, buffer, 0), 0);
    file_close(fd);
    EXPECT_EQ(file_read(fd, buffer, 1), -1);
    ExpectRecord(kErrFileSystemCall, "file_read error: errno: 9 ");
    EXPECT_EQ(file_read(-1, buffer, 1), -1);
    // 1 << 40 does not fit an int descriptor and must fail with errno 9, like a closed descriptor.
    EXPECT_EQ(file_read(1LL << 40, buffer, 1), -1);  // not a descriptor at all
    ExpectRecord(kErrFileSystemCall, "file_read error: errno: 9 ");
}

TEST(TarskFile, CreateWriteSeekAndCut)
{
    CTestFolder folder;
    std::string path = folder.Write("data.bin", "old contents that get truncated");
    long long fd = file_open(path, kFileCreate);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "hello world", 11), 11);
    // The end is at 11; cutting at offset 5 leaves a five-byte file, "hello".
    EXPECT_EQ(file_seek(fd, 0, SEEK_END), 11);
    EXPECT_EQ(file_seek(fd, 5, SEEK_SET), 5);
    EXPECT_TRUE(file_set_current_end(fd));
    EXPECT_EQ(file_seek(fd, 0, SEEK_END), 5);
    // A negative absolute offset fails with errno 22.
    EXPECT_EQ(file_seek(fd, -1, SEEK_SET), -1);
    ExpectRecord(kErrFileSystemCall, "file_seek error: errno: 22 ");
    EXPECT_EQ(file_write(fd, nullptr, 1), -1);
    ExpectRecord(kErrBadPointer, "Bad pointer");
    file_close(fd);
    EXPECT_EQ(ReadAll(path), "hello");
    // The descriptor was closed above, so cutting now fails with errno 9.
    EXPECT_EQ(file_set_current_end(fd), false);
    ExpectRecord(kErrFileSystemCall, "file_set_current_end: errno: 9 ");
}

TEST(TarskFile, CreateRefusesEmptyNamesAndLinks)
{
    CTestFolder folder;
    std::string target = folder.Write("target.txt", "keep");
    std::string link = folder.File("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(file_create(""), -1);
    ExpectRecord(kErrBadFileName, "filename can't be empty");
    EXPECT_EQ(file_create(link), -1);  // would truncate the link's target
    // errno 40 is ELOOP: the create does not follow the link, and the target still holds "keep".
    ExpectRecord(kErrFileSystemCall, "file_create error, filename is " + link + ": errno: 40 ");
    EXPECT_EQ(ReadAll(target), "keep");
}

TEST(TarskFile, WriteOnAReadOnlyHandleFails)
{
    CTestFolder folder;
    long long fd = file_open(folder.Write("r.txt", "x"), kFileReadOnly);
    SoilRecord();
    // The handle is read-only, so writing fails with errno 9.
    EXPECT_EQ(file_write(fd, "y", 1), -1);
    ExpectRecord(kErrFileSystemCall, "file_write error: errno: 9 ");
    file_close(fd);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0);  // a successful close clears
}

TEST(TarskFile, SizesMovesAndDeletes)
{
    CTestFolder folder;
    std::string path = folder.Write("seven.bin", "1234567");
    std::string moved = folder.File("moved.bin");
    std::string missing = folder.File("missing");
    EXPECT_EQ(get_file_size(path), 7);
    // A missing file gives size 0 and records kErrGeneral naming the file.
    EXPECT_EQ(get_file_size(missing), 0);
    ExpectRecord(kErrGeneral, "get file=" + missing + " size failed");

    EXPECT_TRUE(move_file(path, moved));
    EXPECT_EQ(get_file_size(moved), 7);
    // Moving again fails with errno 2 because the source is gone.
    EXPECT_FALSE(move_file(path, moved));
    ExpectRecord(kErrFileSystemCall, "move_file error, filename = " + path + ": errno: 2 ");

    SoilRecord();
    EXPECT_TRUE(file_delete(moved));
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0);
    EXPECT_FALSE(file_delete(moved));
    ExpectRecord(kErrFileSystemCall, "file_delete error, filename = " + moved + ": errno: 2 ");
}

// A loop device over an image file, detached again at the end of the test.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image)
    {
        // --find --show attaches the image to a free loop device and prints its node; stderr is
        // dropped, so a failure leaves the node empty.
        std::string command = "losetup --find --show '" + image + "' 2>/dev/null";
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[256] = {};
            // Keeps the first output line without its newline.
            if (fgets(line, sizeof(line), out)) m_node = std::string(line).substr(0, std::strcspn(line, "\n"));
            pclose(out);
        }
    }
    ~LoopDevice()
    {
        if (!m_node.empty()) {
            // Detaches the device, and the test fails if losetup -d does not return 0.
            EXPECT_EQ(std::system(("losetup -d " + m_node).c_str()), 0);
        }
    }
    const std::string& Node() const { return m_node; }

private:
    std::string m_node;
};

TEST(TarskFile, BlockDeviceSizeComesFromTheDevice)
{
    CTestFolder folder;
    // One MiB plus three 512-byte sectors: 1048576 + 1536 = 1050112 bytes.
    const long long imageBytes = 1024 * 1024 + 3 * 512;
    std::string image = folder.Write("disk.img", "");
    ASSERT_EQ(truncate(image.c_str(), imageBytes), 0);
    LoopDevice loop(image);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device can be attached here";
    struct stat status;
    ASSERT_EQ(stat(loop.Node().c_str(), &status), 0);
    ASSERT_TRUE(S_ISBLK(status.st_mode));
    EXPECT_EQ(status.st_size, 0);  // why the status is not enough
    // get_file_size must ask the device itself, since stat reports size 0 for it.
    EXPECT_EQ(get_file_size(loop.Node()), imageBytes);
    long long fd = file_open(loop.Node(), kFileReadOnly);
    ASSERT_GE(fd, 0);
    char sector[512];
    EXPECT_EQ(file_read(fd, sector, sizeof(sector)), 512);
    file_close(fd);
}

TEST(TarskFile, BlockDeviceNeverOpensForWriting)
{
    CTestFolder folder;
    std::string image = folder.Write("disk.img", std::string(4096, 'd'));
    LoopDevice loop(image);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device can be attached here";
    const std::string& node = loop.Node();
    // Write-only, read-write and create each fail with errno 1 on the block device, and the image
    // still holds its 4096 'd' bytes afterwards.
    struct Case {
        const char* why;
        std::function<long long()> open;
        std::string message;
    } cases[] = {
        {"write only", [&] { return file_open(node, kFileWriteOnly); },
         "file_open error, filename = " + node + ": errno: 1 "},
        {"read and write", [&] { return file_open(node, kFileReadWrite); },
         "file_open error, filename = " + node + ": errno: 1 "},
        {"create", [&] { return file_open(node, kFileCreate); },
         "file_create error, filename is " + node + ": errno: 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.open(), -1);
        ExpectRecord(kErrFileSystemCall, c.message);
    }
    EXPECT_EQ(ReadAll(image), std::string(4096, 'd'));
}

TEST(TarskFile, ExistenceOfFilesAndFolders)
{
    CTestFolder folder;
    std::string file = folder.Write("f", "");
    struct Case {
        const char* why;
        const char* path;
        bool isFile;
        bool isFolder;
    } cases[] = {
        {"null", nullptr, false, false},
        {"empty", "", false, false},
        {"missing", "/no/such/path/here", false, false},
        {"file", file.c_str(), true, false},
        {"folder", folder.Path().c_str(), false, true},
    };
    // Null, empty and missing paths are neither file nor folder; a file and a folder each answer
    // true only to their own check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(file_exists(c.path), c.isFile);
        EXPECT_EQ(dir_exists(c.path), c.isFolder);
    }
}

}  // namespace
}  // namespace TarskBased
