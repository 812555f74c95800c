/*
 * Tests the engine's exception record and the guard built on it. CBaseException keeps a code, a
 * message and a source file and line, and the tests check how SetException, Clear and Copy change
 * each of them. Guarded runs a body, records whatever the body throws into the shared record from
 * GetTarskException, and returns the given failure value, while a successful body leaves that
 * record alone. The last tests fix the text forms: the errno suffix, the last exception as text,
 * and a formatted form cut to 255 bytes.
 */
#include "TarskBased/BaseException.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace {

// This goes through the ITarskException interface: the file comes back as the result and the line
// through the pointer.
std::string SourceOf(ITarskException& e, int* line) { return e.GetExceptionSource(line); }

TEST(BaseException, SetExceptionWithNullTextsKeepsCodeAndLine)
{
    CBaseException e(1, "old", 2, "old.cpp");
    // A null message and a null file become empty strings, while the code and line still change.
    e.SetException(10021013, nullptr, 77, nullptr);
    int line = 0;
    EXPECT_EQ(e.GetCode(), 10021013);
    EXPECT_STREQ(e.GetMsg(), "");
    EXPECT_EQ(SourceOf(e, &line), "");
    EXPECT_EQ(line, 77);
}

TEST(BaseException, ClearKeepsTheSourceOfTheLastError)
{
    CBaseException e(10021003, "Bad pointer", 12, "a/b.cpp");
    // Clear zeroes only the code and the message; the file and line stay.
    e.Clear();
    int line = 0;
    EXPECT_EQ(e.GetExceptionCode(), 0);
    EXPECT_STREQ(e.GetExceptionMsg(), "");
    EXPECT_EQ(SourceOf(e, &line), "a/b.cpp");
    EXPECT_EQ(line, 12);
}

TEST(BaseException, CopyTakesAllFourValuesAndIgnoresItself)
{
    CBaseException from(10021016, "End of file", 9, "x.cpp");
    CBaseException to(0, "", 0, "");
    to.Copy(&from);
    int line = 0;
    EXPECT_EQ(to.GetCode(), 10021016);
    EXPECT_STREQ(to.GetMsg(), "End of file");
    EXPECT_EQ(SourceOf(to, &line), "x.cpp");
    EXPECT_EQ(line, 9);

    // Copying an exception onto itself leaves its values as they were.
    to.Copy(&to);
    EXPECT_EQ(to.GetCode(), 10021016);
    EXPECT_STREQ(to.GetMsg(), "End of file");

    CBaseException built(&from);
    EXPECT_EQ(built.GetCode(), 10021016);
    EXPECT_STREQ(built.GetFile(), "x.cpp");
}

TEST(BaseException, SystemErrorSuffix)
{
    // The expected tail is the C library's message for errno 2.
    EXPECT_EQ(TarskBased::WithSystemError("file_read error", 2), "file_read error: errno: 2 No such file or directory");
    // Thread-primitive texts end in ": " and so show two colons.
    EXPECT_EQ(TarskBased::WithSystemError("pthread_cond_init: ", 12).rfind("pthread_cond_init: : errno: 12 ", 0), 0u);
}

struct GuardCase {
    const char* why;
    void (*raise)();
    int code;
    const char* msg;
    bool guardPlace;  // recorded at the guard rather than at the raise
};

const GuardCase kGuardCases[] = {
    {"engine exception keeps its own source", [] { throw CBaseException(10021013, "file_read error", 5, "raise.cpp"); },
     10021013, "file_read error", false},
    {"standard exception", [] { throw std::runtime_error("boom"); }, 10021015, "boom", true},
    {"allocation failure", [] { throw std::bad_alloc(); }, 10021015, "std::bad_alloc", true},
    {"anything else", [] { throw 42; }, 10021008, "Unknown exception", true},
};

TEST(TarskGuard, RecordsWhatTheBodyRaisedAndReturnsTheFailureValue)
{
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.why);
        // The record is shared by all cases, so it is cleared each time to keep the previous
        // case's values out.
        GetTarskException()->Clear();
        int* result =
            TarskBased::Guarded(TarskBased::SourcePlace{321, "guard.cpp"}, static_cast<int*>(nullptr), [&]() -> int* {
                c.raise();
                return nullptr;
            });
        EXPECT_EQ(result, nullptr);
        ITarskException* record = GetTarskException();
        int line = 0;
        std::string file = record->GetExceptionSource(&line);
        EXPECT_EQ(record->GetExceptionCode(), c.code);
        EXPECT_STREQ(record->GetExceptionMsg(), c.msg);
        EXPECT_EQ(file, c.guardPlace ? "guard.cpp" : "raise.cpp");
        EXPECT_EQ(line, c.guardPlace ? 321 : 5);
    }
}

TEST(TarskGuard, SuccessReturnsTheBodysValueAndLeavesTheRecord)
{
    GetTarskException()->SetException(10021000, "Bad index", 1, "f.cpp");
    EXPECT_EQ(TarskBased::Guarded(TARSK_HERE, -1, [] { return 7; }), 7);
    // A successful body leaves the earlier record in place.
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), 10021000);
}

TEST(TarskGuard, LastExceptionAsText)
{
    GetTarskException()->Clear();
    EXPECT_EQ(TarskBased::GetLastTarskExpAsText(), "");
    GetTarskException()->SetException(10021003, "Bad pointer", 42, "/src/engine/Device.cpp");
    EXPECT_EQ(TarskBased::GetLastTarskExpAsText(),
              "[!!! Exception Code: 10021003\nMsg: Bad pointer\nFile: /src/engine/Device.cpp\nLine: 42 !!!]");
    // The record is cleared again so later tests do not start with it.
    GetTarskException()->Clear();
}

TEST(TarskGuard, FormatUsesFileNameLineAndMessageAndCutsAt255Bytes)
{
    CBaseException e(10021005, "No file can be found", 17, "/a/b/c/Dir.cpp");
    // Only the last part of the file's path fills the first %s.
    EXPECT_EQ(TarskBased::FormatTarskExp(e, "%s(%d): %s"), "Dir.cpp(17): No file can be found");
    CBaseException longMsg(1, std::string(600, 'm').c_str(), 1, "f.cpp");
    // The 600-byte message is cut so that the whole text is 255 bytes.
    EXPECT_EQ(TarskBased::FormatTarskExp(longMsg, "%s %d %s").size(), 255u);
}

}  // namespace
