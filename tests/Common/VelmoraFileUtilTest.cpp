// The file unit: descriptors, failure results and messages, and the
// permissions of the files it creates.
#include "VelmoraFileUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestFolder.h"

namespace {

using namespace VelmoraBased;

mode_t Permissions(const std::string& path)
{
    struct stat info {};
    // Keeps only the permission bits, and answers 0 when stat fails.
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(VelmoraFileUtilTest, BadDescriptorsAndArgumentsAnswerTheFailureResult)
{
    char buffer[4] = {};
    struct Case {
        const char* why;
        int fd;
    };
    // Descriptor 0 counts as invalid, as do -1 and the unopened 1000; closing each must not stop
    // the test.
    const Case cases[] = {{"-1", -1}, {"0 counts as invalid", 0}, {"a closed descriptor", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(velmora_file_read(c.fd, buffer, sizeof(buffer), nullptr), -1);
        EXPECT_EQ(velmora_file_write(c.fd, "abc", 3), -1);
        EXPECT_EQ(velmora_file_seek(c.fd, 0, SEEK_SET), -1);
        EXPECT_FALSE(velmora_file_set_current_end(c.fd));
        velmora_file_close(c.fd);
    }
    EXPECT_EQ(velmora_file_create(nullptr), -1);
    EXPECT_EQ(velmora_file_create(""), -1);
    EXPECT_EQ(velmora_file_open(nullptr, 0), -1);
    EXPECT_EQ(velmora_file_open("", 2), -1);
}

TEST(VelmoraFileUtilTest, CreateMakesPrivateFilesAndEmptiesExistingOnes)
{
    CTestFolder folder;
    // umask(0) lets the mode asked for by the create call show unmasked, so 0600 comes from
    // velmora_file_create itself; the old mask is restored at once.
    const mode_t previous = umask(0);
    const int fd = velmora_file_create(folder.File("new.dat").c_str());
    umask(previous);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(Permissions(folder.File("new.dat")), 0600u);
    velmora_file_close(fd);

    const std::string existing = folder.Write("old.dat", "content");
    // With mode 0xFFFF the existing file opens and is emptied, since seeking to its end answers 0.
    const int again = velmora_file_open(existing.c_str(), 0xFFFF);
    ASSERT_GT(again, 0);
    EXPECT_EQ(velmora_file_seek(again, 0, SEEK_END), 0) << "emptied";
    velmora_file_close(again);
}

TEST(VelmoraFileUtilTest, OpenModes)
{
    CTestFolder folder;
    const std::string path = folder.Write("data.bin", "abcdef");
    struct Case {
        const char* why;
        unsigned short mode;
        bool opens;
        bool reads;
        bool writes;
    };
    const Case cases[] = {
        {"read-only", 0, true, true, false},
        {"write-only", 1, true, false, true},
        {"read-write", 2, true, true, true},
        {"3 is no mode", 3, false, false, false},
    };
    // Modes 0, 1 and 2 open read-only, write-only and read-write, while 3 is refused, and reads
    // and writes on the resulting -1 simply fail. Standard error is captured to keep failure
    // messages out of the test output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::internal::CaptureStderr();
        const int fd = velmora_file_open(path.c_str(), c.mode);
        char byte = 0;
        EXPECT_EQ(fd > 0, c.opens);
        EXPECT_EQ(velmora_file_read(fd, &byte, 1, nullptr) == 1, c.reads);
        EXPECT_EQ(velmora_file_write(fd, "x", 1) == 1, c.writes);
        velmora_file_close(fd);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(velmora_file_open(folder.File("absent").c_str(), 3), -1);
    // Mode 3 fails without creating anything, while mode 0 on a missing file reports code 2,
    // ENOENT, in a create file message.
    EXPECT_NE(access(folder.File("absent").c_str(), F_OK), 0) << "mode 3 touches nothing";
    testing::internal::CaptureStderr();
    EXPECT_EQ(velmora_file_open(folder.File("absent").c_str(), 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("create file=" + folder.File("absent") + " failed, code=2"),
              std::string::npos);
}

TEST(VelmoraFileUtilTest, ReadWriteSeekAndCut)
{
    CTestFolder folder;
    const int fd = velmora_file_create(folder.File("data.bin").c_str());
    ASSERT_GT(fd, 0);
    EXPECT_EQ(velmora_file_write(fd, "abcdef", 6), 6);
    // A zero-length write answers 0, and a null buffer answers -1.
    EXPECT_EQ(velmora_file_write(fd, "abc", 0), 0);
    EXPECT_EQ(velmora_file_write(fd, nullptr, 3), -1);
    EXPECT_EQ(velmora_file_seek(fd, 2, SEEK_SET), 2);
    // Truncates at the current offset 2, so the end moves from 6 to 2.
    EXPECT_TRUE(velmora_file_set_current_end(fd));
    EXPECT_EQ(velmora_file_seek(fd, 0, SEEK_END), 2);
    EXPECT_EQ(velmora_file_seek(fd, 0, SEEK_SET), 0);
    char buffer[8] = {};
    EXPECT_EQ(velmora_file_read(fd, buffer, 0, nullptr), 0);
    EXPECT_EQ(velmora_file_read(fd, nullptr, 4, nullptr), -1);
    // Asking for 8 bytes with 2 left returns 2.
    EXPECT_EQ(velmora_file_read(fd, buffer, sizeof(buffer), nullptr), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    testing::internal::CaptureStderr();
    bool eof = false;
    // At the end of the file a read answers -1 and prints an end of file message.
    EXPECT_EQ(velmora_file_read(fd, buffer, sizeof(buffer), &eof), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("end of file"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(velmora_file_seek(fd, -10, SEEK_SET), -1);
    // A negative seek answers -1 and reports code 22, EINVAL.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("seek file error, code=22"), std::string::npos);
    velmora_file_close(fd);
}

TEST(VelmoraFileUtilTest, WriteToAReadOnlyDescriptorFailsWithAMessage)
{
    CTestFolder folder;
    const std::string path = folder.Write("data.bin", "abc");
    // Opened with plain open in read-only mode, so both writing and cutting fail and print their
    // messages; it is closed with plain close to match.
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GT(fd, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(velmora_file_write(fd, "x", 1), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("write file error, code="), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(velmora_file_set_current_end(fd));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("set file current end error"), std::string::npos);
    close(fd);
}

}  // namespace
