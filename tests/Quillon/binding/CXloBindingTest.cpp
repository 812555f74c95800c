// Loading the telemetry library from this test's own folder, where the real
// library and a copy lacking one function sit: only a complete library that
// nobody else could have replaced is bound; anything else means no telemetry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "CXloBinding.h"
#include "TestFolder.h"
#include "VelmoraBasedFile.h"

namespace {

using quillon::CXloBinding;

std::string OwnFolder()
{
    const std::string executable = VelmoraBased::velmora_get_executable_path();
    return VelmoraBased::velmora_extract_file_path(executable.c_str());
}

TEST(CXloBindingTest, LoadsOnlyACompleteLibraryFromTheProgramFolder)
{
    struct Case {
        const char* why;
        const char* fileName;
        bool loaded;
        bool bound;
    };
    const Case cases[] = {
        {"the real library", "xlo.so", true, true},
        {"no such file", "absent-library.so", false, false},
        {"a library lacking one function", "xlo_lacking_one.so", true, false},
        {"a path instead of a file name", "../Xlo/xlo.so", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CXloBinding binding;
        binding.Load(c.fileName);
        EXPECT_EQ(binding.IsLoaded(), c.loaded);
        EXPECT_EQ(binding.IsBound(), c.bound);
        EXPECT_EQ(binding.Mid() != nullptr, c.bound);
        __xloHandle* client = nullptr;
        if (!c.bound) {
            EXPECT_EQ(binding.Create(&client), -4);
        }
        EXPECT_EQ(binding.SetMidVersion(1), c.bound ? 1 : 0);
    }
}

TEST(CXloBindingTest, AFurtherLoadKeepsTheFirstLibrary)
{
    CXloBinding binding;
    binding.Load("xlo.so");
    ASSERT_TRUE(binding.IsBound());
    binding.Load("xlo_lacking_one.so");
    EXPECT_TRUE(binding.IsBound());
}

TEST(CXloBindingTest, DefaultNameAndTrustOfTheFile)
{
    CTestFolder folder;
    const std::string copy = folder.File("xlo2_0.dll");
    std::filesystem::copy_file(OwnFolder() + "xlo_lacking_one.so", copy);
    struct Case {
        const char* why;
        mode_t mode;
        bool loaded;
    };
    const Case cases[] = {
        {"owned by us, written by nobody else", 0755, true},
        {"writable by the group", 0775, false},
        {"writable by others", 0757, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(chmod(copy.c_str(), c.mode), 0);
        CXloBinding binding;
        binding.LoadFrom(folder.Path(), "");
        EXPECT_EQ(binding.IsLoaded(), c.loaded);
        EXPECT_FALSE(binding.IsBound());
    }
}

}  // namespace
