// Loading the telemetry library from this test's own folder, where the real
// library and a copy lacking one function sit: only a complete library that
// nobody else could have replaced is bound; anything else means no telemetry.
#include "CXloBinding.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "TestFolder.h"
#include "TrustPlacement.h"
#include "TrustedPlace.h"
#include "VelmoraBasedFile.h"

namespace {

using quillon::CXloBinding;

std::string OwnFolder()
{
    const std::string executable = VelmoraBased::velmora_get_executable_path();
    return VelmoraBased::velmora_extract_file_path(executable.c_str());
}

// Every case loads from this program's folder or below it: a folder the
// walk from "/" refuses would refuse every library alike.
class CXloBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string refusal = FirstRefusalOnTheWay(OwnFolder() + "xlo.so");
        if (!refusal.empty()) GTEST_SKIP() << "this program's folder fails the trust check: " << refusal;
    }
};

TEST_F(CXloBindingTest, LoadsOnlyACompleteLibraryFromTheProgramFolder)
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

TEST_F(CXloBindingTest, AFurtherLoadKeepsTheFirstLibrary)
{
    CXloBinding binding;
    binding.Load("xlo.so");
    ASSERT_TRUE(binding.IsBound());
    binding.Load("xlo_lacking_one.so");
    EXPECT_TRUE(binding.IsBound());
}

// Loading a library the process holds already leaves the descriptor name it
// went in under with that library: a later file must not come back as it.
// Both files lie as deep, so the check opens them under the same number.
TEST_F(CXloBindingTest, AFileLoadsAsItselfAfterTheSameLibraryLoadedAgain)
{
    CTestFolder folder(TestProgramFolder());
    auto place = [&](const char* copyOf, const char* under) {
        const std::string inner = folder.MakeFolder(under);
        std::filesystem::copy_file(OwnFolder() + copyOf, inner + "/xlo2_0.dll");
        EXPECT_TRUE(tagPlacement({0755, 0755, false, false}).ApplyTo(inner + "/xlo2_0.dll"));
        return inner;
    };
    const std::string real = place("xlo.so", "real");
    const std::string lacking = place("xlo_lacking_one.so", "lacking");
    for (int load = 0; load < 2; ++load) {
        CXloBinding binding;
        binding.LoadFrom(real, "");
        ASSERT_TRUE(binding.IsBound());
    }
    CXloBinding binding;
    binding.LoadFrom(lacking, "");
    EXPECT_TRUE(binding.IsLoaded());
    EXPECT_FALSE(binding.IsBound()) << "the library loaded before stood in for the file";
}

// The library runs inside a program that may be root's: a copy that anyone
// but root or the running user could have placed or replaced, through the
// file itself or any folder above it, is never loaded.
TEST_F(CXloBindingTest, DefaultNameAndTrustOfTheFileAndItsFolders)
{
    struct Case {
        const char* why;
        tagPlacement placement;
        bool loaded;
    };
    const Case cases[] = {
        {"owned by us, written by nobody else", {0755, 0755, false, false}, true},
        {"installed without execute bits", {0644, 0755, false, false}, true},
        {"writable by the group", {0775, 0755, false, false}, false},
        {"writable by others", {0757, 0755, false, false}, false},
        {"owned by another user", {0755, 0755, true, false}, false},
        {"in a folder others may write", {0755, 0777, false, false}, false},
        {"in a sticky folder others may write", {0755, 01777, false, false}, false},
        {"in a folder the group may write", {0755, 0775, false, false}, false},
        {"in a folder of another user", {0755, 0755, false, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.placement.Possible()) continue;
        CTestFolder folder(TestProgramFolder());
        const std::string inner = folder.MakeFolder("app");
        const std::string copy = inner + "/xlo2_0.dll";
        std::filesystem::copy_file(OwnFolder() + "xlo_lacking_one.so", copy);
        ASSERT_TRUE(c.placement.ApplyTo(copy));
        CXloBinding binding;
        binding.LoadFrom(inner, "");
        EXPECT_EQ(binding.IsLoaded(), c.loaded);
        EXPECT_FALSE(binding.IsBound());
    }
}

TEST_F(CXloBindingTest, ALinkIsNeverLoadedEvenToATrustedLibrary)
{
    CTestFolder folder(TestProgramFolder());
    ASSERT_EQ(symlink((OwnFolder() + "xlo.so").c_str(), folder.File("xlo.so").c_str()), 0);
    CXloBinding binding;
    binding.LoadFrom(folder.Path(), "xlo.so");
    EXPECT_FALSE(binding.IsLoaded());
}

}  // namespace
