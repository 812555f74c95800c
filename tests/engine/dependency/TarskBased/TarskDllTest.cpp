/*
 * Tests the dynamic library wrappers: loading by soname, looking up symbols, freeing, the
 * assertions on null arguments, and dll_set_load_path adding a folder to LD_LIBRARY_PATH.
 * SavedVariable puts that variable back after the test.
 */
#include "TarskBased/TarskDll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SavedVariable.h"

namespace TarskBased {
namespace {

TEST(TarskDll, LoadsBySonameAndFindsSymbols)
{
    void* zlib = load_dll("libz.so.1");
    ASSERT_NE(zlib, nullptr);
    using VersionFunction = const char* (*)();
    auto version = reinterpret_cast<VersionFunction>(get_proc_addr(zlib, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    // zlibVersion returns a version string; only its leading character is checked.
    EXPECT_EQ(version()[0], '1');
    EXPECT_EQ(get_proc_addr(zlib, "no_such_symbol_here"), nullptr);
    EXPECT_EQ(free_dll(zlib), 0);

    EXPECT_EQ(load_dll("/no/such/library.so"), nullptr);
    EXPECT_EQ(get_proc_addr(nullptr, "malloc"), nullptr);  // not a search of every library
}

TEST(TarskDll, NullArgumentsAreProgrammingErrors)
{
    // Null arguments fail an assertion that ends the process, so EXPECT_DEATH matches the
    // assertion text.
    EXPECT_DEATH(load_dll(nullptr), "path != nullptr");
    EXPECT_DEATH(get_proc_addr(nullptr, nullptr), "proc != nullptr");
    EXPECT_DEATH(free_dll(nullptr), "hModule != nullptr");
}

TEST(TarskDll, LoadPathGetsTheFolderOnce)
{
    SavedVariable saved("LD_LIBRARY_PATH");
    // The folder is joined with a colon only when the variable already has text, and it is left
    // out when it is already a whole entry; "/opt/lib64" does not count as "/opt/lib".
    struct Case {
        const char* why;
        const char* before;  // null: unset
        const char* folder;
        const char* after;
    } cases[] = {
        {"unset: no empty entry in front", nullptr, "/opt/lib", "/opt/lib"},
        {"empty: no empty entry in front", "", "/opt/lib", "/opt/lib"},
        {"appended", "/usr/lib", "/opt/lib", "/usr/lib:/opt/lib"},
        {"already there", "/a:/opt/lib:/b", "/opt/lib", "/a:/opt/lib:/b"},
        {"a longer entry is another folder", "/opt/lib64", "/opt/lib", "/opt/lib64:/opt/lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.before) {
            setenv("LD_LIBRARY_PATH", c.before, 1);
        } else {
            unsetenv("LD_LIBRARY_PATH");
        }
        dll_set_load_path(c.folder);
        const char* now = getenv("LD_LIBRARY_PATH");
        EXPECT_EQ(std::string(now ? now : "(unset)"), c.after);
    }
}

}  // namespace
}  // namespace TarskBased
