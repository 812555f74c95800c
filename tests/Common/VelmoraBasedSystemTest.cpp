/*
 * Checks the system helpers against the running process: environment variables, loading libm.so.6
 * and looking up cos, extending LD_LIBRARY_PATH, random GUID text, sleeping against the tick
 * count, and fixed identity answers. CScopedVariable records one environment variable when built
 * and puts it back when destroyed, so tests that change the environment leave it as they found it.
 * The search-path cases set the variable before each call and compare the result as text, showing
 * an unset variable as "(unset)".
 */
#include "VelmoraBasedSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>

using namespace VelmoraBased;

namespace {

// Restores one environment variable when the test ends.
class CScopedVariable {
public:
    explicit CScopedVariable(const char* name) : m_name(name)
    {
        // The value is copied into m_value at once, because a later setenv or unsetenv may
        // invalidate the pointer that getenv returned.
        const char* value = std::getenv(name);
        // Separates unset from set-to-empty, so the destructor knows whether to restore the value
        // or remove the variable.
        m_had = value != nullptr;
        if (m_had) m_value = value;
    }
    ~CScopedVariable()
    {
        if (m_had) {
            setenv(m_name.c_str(), m_value.c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::string m_value;
    bool m_had = false;
};

TEST(VelmoraSystem, EnvironmentVariables)
{
    CScopedVariable restore("VELMORA_TEST_VARIABLE");
    EXPECT_TRUE(velmora_set_environment_variable("VELMORA_TEST_VARIABLE", "one"));
    EXPECT_TRUE(velmora_set_environment_variable("VELMORA_TEST_VARIABLE", "two"));
    EXPECT_EQ(velmora_get_environment_variable("VELMORA_TEST_VARIABLE"), "two");
    EXPECT_TRUE(velmora_delete_environment_variable("VELMORA_TEST_VARIABLE"));
    EXPECT_EQ(velmora_get_environment_variable("VELMORA_TEST_VARIABLE"), "");
    // Deleting a variable that is already gone still answers true, while an empty name makes
    // delete fail.
    EXPECT_TRUE(velmora_delete_environment_variable("VELMORA_TEST_VARIABLE"));  // already gone

    struct Case {
        const char* why;
        const char* name;
        const char* value;
    } refused[] = {
        {"null name", nullptr, "v"},
        {"empty name", "", "v"},
        {"null value", "VELMORA_TEST_VARIABLE", nullptr},
        {"empty value", "VELMORA_TEST_VARIABLE", ""},
        {"name with =", "A=B", "v"},
    };
    // Every refused pair answers false, including an empty value, so set cannot be used to make a
    // variable empty.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(velmora_set_environment_variable(c.name, c.value));
    }
    EXPECT_EQ(velmora_get_environment_variable(""), "");
    EXPECT_FALSE(velmora_delete_environment_variable(""));
}

TEST(VelmoraSystem, DynamicLibraries)
{
    void* lib = velmora_load_dll("libm.so.6");
    ASSERT_NE(lib, nullptr);
    // The symbol address is cast to the signature of cos before the call.
    auto cosine = reinterpret_cast<double (*)(double)>(velmora_get_proc_addr(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // Unknown and empty symbol names give nullptr while the library stays loaded.
    EXPECT_EQ(velmora_get_proc_addr(lib, "no_such_symbol_here"), nullptr);
    EXPECT_EQ(velmora_get_proc_addr(lib, ""), nullptr);
    velmora_free_dll(lib);
    EXPECT_EQ(velmora_load_dll("/nonexistent/libvelmora.so"), nullptr);
    EXPECT_EQ(velmora_load_dll(""), nullptr);
}

TEST(VelmoraSystem, LibrarySearchPath)
{
    CScopedVariable restore("LD_LIBRARY_PATH");
    struct Case {
        const char* why;
        const char* before;  // null: unset
        const char* folder;
        const char* after;  // null: unset
    } cases[] = {
        {"unset: the folder alone, no empty entry", nullptr, "/opt/a", "/opt/a"},
        {"appended", "/usr/x", "/opt/a", "/usr/x:/opt/a"},
        {"already an entry", "/opt/a:/usr/x", "/opt/a", "/opt/a:/usr/x"},
        {"a prefix is not an entry", "/opt/ab", "/opt/a", "/opt/ab:/opt/a"},
        {"null folder", "/usr/x", nullptr, "/usr/x"},
        {"empty folder", nullptr, "", nullptr},
    };
    // Each case first sets or removes the variable, then calls velmora_dll_set_load_path once;
    // entries are compared whole, so /opt/ab does not count as /opt/a, and a null or empty folder
    // changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.before) {
            setenv("LD_LIBRARY_PATH", c.before, 1);
        } else {
            unsetenv("LD_LIBRARY_PATH");
        }
        velmora_dll_set_load_path(c.folder);
        const char* now = std::getenv("LD_LIBRARY_PATH");
        EXPECT_EQ(now ? std::string(now) : "(unset)", c.after ? c.after : "(unset)");
    }
}

TEST(VelmoraSystem, Guids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string guid = velmora_create_guid(false);
        ASSERT_EQ(guid.size(), 36u);
        for (size_t p = 0; p < guid.size(); ++p) {
            // Dashes sit at offsets 8, 13, 18 and 23 of the 36 characters, giving groups of 8, 4,
            // 4, 4 and 12.
            if (p == 8 || p == 13 || p == 18 || p == 23) {
                EXPECT_EQ(guid[p], '-');
            } else {
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[p]))) << guid;
            }
        }
        EXPECT_EQ(guid[14], '4') << guid;  // random version
        // The character at offset 19 must be one of the upper-case digits 8, 9, A or B, the RFC
        // 4122 variant.
        EXPECT_NE(std::string("89AB").find(guid[19]), std::string::npos) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100u);
    std::string braced = velmora_create_guid(true);
    ASSERT_EQ(braced.size(), 38u);
    EXPECT_EQ(braced.front(), '{');
    EXPECT_EQ(braced.back(), '}');
}

TEST(VelmoraSystem, SleepAndTicks)
{
    uint64_t start = velmora_getticks();
    velmora_sleep(30);
    uint64_t after = velmora_getticks();
    EXPECT_GE(after - start, 30u);
    // The upper bound is loose, so a busy machine does not fail the test.
    EXPECT_LT(after - start, 5000u);
}

TEST(VelmoraSystem, IdentityTheServersExpect)
{
    EXPECT_TRUE(velmora_os_is64bit());
    EXPECT_EQ(velmora_os_type(), 7);
    EXPECT_EQ(velmora_system_name(), "MacOS");
    EXPECT_EQ(velmora_app_name(), "VelmoraBasedTest");
    EXPECT_EQ(velmora_mac_address(), "");
}

}  // namespace
