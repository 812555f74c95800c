// Where a test can put a file that the trust check must reach from "/", as
// the program's own walk does. A clone below the world-writable temporary
// folder, or in root's private home, gives the build folder no such walk:
// the first of the test program's folder, $HOME, $XDG_RUNTIME_DIR and /run
// below which a new folder passes takes its place. A test run as root needs
// the walk to pass for "nobody" as well, since the sender may run as nobody.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CTrustedFile.h"
#include "ScopedUserRights.h"
#include "TestFolder.h"

// The first folder on the way from "/" to path that the check refuses to
// pass, with the verdict ("/tmp: FolderWritableByOthers"); "" once the walk
// passes. Each step walks from "/" again, so the folder named is the first
// one refused.
inline std::string FirstRefusalOnTheWay(const std::string& path)
{
    std::filesystem::path walked = "/";
    for (const std::filesystem::path& part : std::filesystem::path(path).relative_path()) {
        const xlo::eTrust verdict = xlo::CTrustedFile::Open((walked / part).string(), xlo::eTrustedUse::Read).Verdict();
        if (verdict != xlo::eTrust::Trusted && verdict != xlo::eTrust::NotRegular) {
            return walked.string() + ": " + ::testing::PrintToString(verdict);
        }
        walked /= part;
    }
    return std::string();
}

// Why the walk to path fails for the running user, or for "nobody" when the
// test runs as root; "" when it passes for both.
inline std::string RefusalForUserAndNobody(const std::string& path)
{
    std::string refusal = FirstRefusalOnTheWay(path);
    if (!refusal.empty() || geteuid() != 0) return refusal;
    const CScopedUserRights nobody;
    refusal = FirstRefusalOnTheWay(path);
    return refusal.empty() ? refusal : "for nobody, " + refusal;
}

struct tagTrustedPlace {
    std::string folder;    // "" when no candidate passes
    std::string refusals;  // why each candidate before it was refused
};

// Candidates are tried with a probe: a new folder and program file below
// them, both 0755 so that the user "nobody" may go in and run what is there.
// Only root may make folders in /run.
inline tagTrustedPlace FindTrustedPlace()
{
    const char* home = std::getenv("HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string candidates[] = {TestProgramFolder(), home != nullptr ? home : "",
                                      runtime != nullptr ? runtime : "", "/run"};
    tagTrustedPlace place;
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) continue;
        const CTestFolder probe(candidate);
        if (probe.Path().empty()) {
            place.refusals += candidate + ": no folder can be made there; ";
            continue;
        }
        const std::string file = probe.Write("probe", "");
        chmod(probe.Path().c_str(), 0755);
        chmod(file.c_str(), 0755);
        const std::string refusal = RefusalForUserAndNobody(file);
        if (refusal.empty()) {
            place.folder = candidate;
            return place;
        }
        place.refusals += candidate + ": " + refusal + "; ";
    }
    return place;
}

// A test whose files must pass the walk from "/": it makes its folders below
// Place(), and is skipped, with what each candidate failed, when none passes.
class CTrustedPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_place = FindTrustedPlace();
        if (m_place.folder.empty()) GTEST_SKIP() << "no folder passes the trust check: " << m_place.refusals;
    }
    const std::string& Place() const { return m_place.folder; }

private:
    tagTrustedPlace m_place;
};
