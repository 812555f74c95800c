// Every public function of the library with a null (or empty) argument: each
// gives its empty or false result and nothing else happens; the few whose
// contract forbids null stop the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VelmoraBasedCodec.h"
#include "VelmoraBasedFile.h"
#include "VelmoraBasedMd5.h"
#include "VelmoraBasedProcess.h"
#include "VelmoraBasedString.h"
#include "VelmoraBasedSystem.h"
#include "VelmoraDateTime.h"
#include "XVelmoraMutex.h"

using namespace VelmoraBased;

namespace {

// Pairs the name shown by SCOPED_TRACE with a captureless lambda, which converts to this plain
// function pointer; it returns true when each call in it gave the empty result.
struct NullCase {
    const char* call;
    bool (*givesEmptyResult)();
};

// clang-format off
const NullCase kNullCases[] = {
    // Codec
    {"u8len", [] { return u8len(nullptr, 4) == 0; }},
    {"u8towc text", [] { wchar_t c = 0; return u8towc(&c, nullptr, 4) == 0; }},
    {"u8towc out", [] { return u8towc(nullptr, "a", 4) == -1; }},
    {"u8swcslen", [] { return u8swcslen(nullptr) == 0; }},
    {"u8stowcs", [] { return u8stowcs(nullptr, nullptr, 0) == 0; }},
    {"wctou8", [] { return wctou8(nullptr, L'a') == -1; }},
    {"wcsu8slen", [] { return wcsu8slen(nullptr) == 0; }},
    {"wcstou8s", [] { return wcstou8s(nullptr, nullptr, 0) == 0; }},
    {"wcstou8s text", [] { char out[4] = {'#'}; return wcstou8s(out, nullptr, 3) == 0 && out[0] == 0; }},
    {"utf8_2_wide", [] { return utf8_2_wide(nullptr).empty(); }},
    {"wide_2_utf8", [] { return wide_2_utf8(nullptr).empty(); }},
    // Strings
    {"trim_left", [] { return trim_left(nullptr, " ").empty() && trim_left(" a", nullptr).empty(); }},
    {"trim_right", [] { return trim_right(nullptr, " ").empty() && trim_right("a ", nullptr).empty(); }},
    {"trim", [] { return trim(nullptr, " ").empty() && trim(" a ", nullptr).empty(); }},
    {"upper_case", [] { return upper_case(nullptr).empty(); }},
    {"lower_case", [] { return lower_case(nullptr).empty(); }},
    {"str_split", [] { return str_split(nullptr, ",").empty() && str_split("a", nullptr).empty(); }},
    {"str_left_pos", [] { return str_left_pos(nullptr, 0, "a") == -1 && str_left_pos("a", 0, nullptr) == -1; }},
    {"str_right_pos", [] { return str_right_pos(nullptr, 0, "a") == -1 && str_right_pos("a", 0, nullptr) == -1; }},
    {"left_str", [] { return left_str(nullptr, 3).empty(); }},
    {"right_str", [] { return right_str(nullptr, 3).empty(); }},
    {"sub_str", [] { return sub_str(nullptr, 0, 1).empty(); }},
    {"str_replace",
     [] {
         // Each argument is null in turn, so a check that covers only one of them fails.
         return str_replace(nullptr, "a", "b").empty() && str_replace("a", nullptr, "b").empty() &&
                str_replace("a", "a", nullptr).empty();
     }},
    {"str_match", [] { return !str_match(nullptr, "*") && !str_match("a", nullptr); }},
    {"string_to_long", [] { return string_to_long(nullptr) == 0; }},
    {"str_format", [] { return str_format(nullptr).empty(); }},
    {"print_msg",
     [] {
         testing::internal::CaptureStderr();
         print_msg(nullptr, 7, nullptr);
         // Null file and message print as empty fields, while the line number still shows.
         return testing::internal::GetCapturedStderr() == "File: , Line: 7, \n";
     }},
    {"TranslateC2SW", [] { return TranslateC2SW(nullptr).empty(); }},
    {"TranslateC2SA", [] { return TranslateC2SA(nullptr).empty(); }},
    {"URLDecode", [] { return URLDecode(nullptr, 5).empty(); }},
    // Directories and paths
    {"velmora_make_dir", [] { return !velmora_make_dir(nullptr) && !velmora_make_dir(""); }},
    {"velmora_dir_exists", [] { return !velmora_dir_exists(nullptr) && !velmora_dir_exists(""); }},
    {"velmora_file_exists", [] { return !velmora_file_exists(nullptr) && !velmora_file_exists(""); }},
    {"velmora_delete_dir",
     [] {
         // No result to check: the case passes when the calls return without crashing.
         velmora_delete_dir(nullptr);
         velmora_delete_dir("");
         return true;
     }},
    {"velmora_find_first",
     [] {
         // An empty folder or pattern must give null just as a null one does.
         return !velmora_find_first(nullptr, "*") && !velmora_find_first("/", nullptr) &&
                !velmora_find_first("", "*") && !velmora_find_first("/", "");
     }},
    {"velmora_find_next", [] { return !velmora_find_next(nullptr); }},
    {"velmora_find_get_path", [] { return velmora_find_get_path(nullptr).empty(); }},
    {"velmora_find_is_folder", [] { return !velmora_find_is_folder(nullptr); }},
    {"velmora_find_close",
     [] {
         velmora_find_close(nullptr);
         return true;
     }},
    {"velmora_include_path_backslash", [] { return velmora_include_path_backslash(nullptr).empty(); }},
    {"velmora_expand_path", [] { return velmora_expand_path(nullptr).empty() && velmora_expand_path("").empty(); }},
    {"velmora_extract_file_ext", [] { return velmora_extract_file_ext(nullptr).empty(); }},
    {"velmora_extract_file_name", [] { return velmora_extract_file_name(nullptr).empty(); }},
    {"velmora_extract_file_path", [] { return velmora_extract_file_path(nullptr).empty(); }},
    {"velmora_get_file_size", [] { return velmora_get_file_size(nullptr) == 0 && velmora_get_file_size("") == 0; }},
    {"velmora_get_folder_size",
     [] { return velmora_get_folder_size(nullptr) == 0 && velmora_get_folder_size("") == 0; }},
    // System services
    {"velmora_set_environment_variable",
     [] { return !velmora_set_environment_variable(nullptr, "v") && !velmora_set_environment_variable("N", nullptr); }},
    {"velmora_get_environment_variable", [] { return velmora_get_environment_variable(nullptr).empty(); }},
    {"velmora_delete_environment_variable", [] { return !velmora_delete_environment_variable(nullptr); }},
    {"velmora_load_dll", [] { return velmora_load_dll(nullptr) == nullptr; }},
    {"velmora_get_proc_addr",
     [] {
         // A real handle lets each null argument be checked on its own.
         void* self = velmora_load_dll("libm.so.6");
         bool empty = velmora_get_proc_addr(nullptr, "cos") == nullptr &&
                      velmora_get_proc_addr(self, nullptr) == nullptr;
         velmora_free_dll(self);
         return empty;
     }},
    {"velmora_free_dll",
     [] {
         velmora_free_dll(nullptr);
         return true;
     }},
    {"velmora_dll_set_load_path",
     [] {
         const char* before = std::getenv("LD_LIBRARY_PATH");
         // getenv's pointer may not stay valid after the environment changes, so the value is
         // copied before the calls.
         std::string saved = before ? before : "";
         velmora_dll_set_load_path(nullptr);
         velmora_dll_set_load_path("");
         const char* after = std::getenv("LD_LIBRARY_PATH");
         // The variable must keep both its presence and its value.
         return (before == nullptr) == (after == nullptr) && saved == (after ? after : "");
     }},
    // MD5
    {"velmora_data_md5", [] { return velmora_data_md5(nullptr, 3, false).empty(); }},
    {"MD5Init",
     [] {
         MD5Init(nullptr);
         return true;
     }},
    {"MD5Update",
     [] {
         MD5_CTX context;
         MD5Init(&context);
         MD5Update(nullptr, "abc", 3);
         MD5Update(&context, nullptr, 3);
         // A null context or a null data pointer adds nothing to the byte count.
         return context.count[0] == 0 && context.count[1] == 0;
     }},
    {"MD5Final",
     [] {
         MD5_CTX context;
         MD5Init(&context);
         unsigned char digest[16] = {};
         MD5Final(nullptr, &context);
         MD5Final(digest, nullptr);
         // A null digest leaves the context at the first initial word MD5Init sets, and a null
         // context leaves the digest zeroed.
         return context.state[0] == 0x67452301 && digest[0] == 0;
     }},
    // Dates
    {"VelmoraDateTime text",
     [] {
         long long before = VelmoraDateTime().To1970Time();
         long long parsed = VelmoraDateTime(static_cast<const char*>(nullptr)).To1970Time();
         // A null text gives the current time, so it must lie between two readings taken around
         // it.
         return parsed >= before && parsed <= VelmoraDateTime().To1970Time();
     }},
    // Locks
    {"velmora_enter_critical",
     [] {
         velmora_enter_critical(nullptr);
         return true;
     }},
    {"velmora_leave_critical",
     [] {
         velmora_leave_critical(nullptr);
         return true;
     }},
    {"velmora_delete_critical",
     [] {
         velmora_delete_critical(nullptr);
         return true;
     }},
    {"CVelmoraCriticalAutoLock",
     [] {
         CVelmoraCriticalAutoLock lock(nullptr);
         return true;
     }},
    {"CXVelmoraMutexAutoLock",
     [] {
         CXVelmoraMutexAutoLock lock(nullptr);
         return true;
     }},
    // Processes
    {"parse_cmd_line",
     [] {
         std::vector<std::string> args{"stale"};
         // The stale entry shows the vector is cleared as well as the count being 0.
         return parse_cmd_line(nullptr, args) == 0 && args.empty();
     }},
};
// clang-format on

TEST(VelmoraNullArguments, GiveTheEmptyResult)
{
    for (const NullCase& c : kNullCases) {
        SCOPED_TRACE(c.call);
        EXPECT_TRUE(c.givesEmptyResult());
    }
}

TEST(VelmoraNullArgumentsDeathTest, ForbiddenNullsStopTheProgram)
{
    // The death message must name the parameter, so each pattern is the argument's name.
    EXPECT_DEATH(local_2_utf8(nullptr), "pText");
    EXPECT_DEATH(utf8_2_local(nullptr), "pText");
    EXPECT_DEATH(velmora_delete_file(nullptr), "path");
    // Unlike velmora_delete_dir, an empty path here is fatal as well.
    EXPECT_DEATH(velmora_delete_file(""), "path");
    EXPECT_DEATH(velmora_move_file(nullptr, "/tmp/x"), "from");
    EXPECT_DEATH(velmora_move_file("/tmp/x", ""), "to");
    // The process constructor stops the program on a null command line instead of making an empty
    // process.
    EXPECT_DEATH(CVelmoraBasedProcess(nullptr), "commandLine");
}

}  // namespace
