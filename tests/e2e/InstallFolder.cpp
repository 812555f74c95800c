/*
 * Builds an install folder for a test run: a CTestFolder made from WalkScratchRoot, filled with
 * the built program's Resources tree, xlo.so and Xlo, and the given program placed as tolvarecmac.
 * Made reports whether every step succeeded. Start sets a QProcess's environment, working folder
 * and output mode and launches the program. Run starts it through Start, waits, and collects its
 * exit code and output.
 */
#include "InstallFolder.h"

#include <QDir>
#include <QProcess>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A hard link keeps the program's own path (/proc/self/exe) in the folder;
// a copy does too where links cannot be made.
bool PlaceProgram(const std::string& from, const std::string& to)
{
    std::error_code error;
    fs::create_hard_link(from, to, error);
    // The copy runs only when linking failed. Its error code replaces the link's, so the result
    // tells whether either way worked.
    if (error) fs::copy_file(from, to, error);
    return !error;
}

}  // namespace

std::string WalkScratchRoot()
{
    const std::string root = TestProgramFolder() + "/installs";
    // An existing root is not an error. Any other failure is left to show in the copies that
    // follow.
    std::error_code ignored;
    fs::create_directories(root, ignored);
    return root;
}

CInstallFolder::CInstallFolder(const std::string& program) : m_folder(WalkScratchRoot())
{
    const fs::path built = fs::path(BuiltProgram(TOLVAREC_PROGRAM)).parent_path();
    std::error_code error;
    fs::copy(built / "Resources", m_folder.File("Resources"), fs::copy_options::recursive, error);
    // All copies share one error code and each runs only while none before it failed, so the first
    // failure stops the rest.
    for (const char* name : {"xlo.so", "Xlo"})
        if (!error) fs::copy_file(built / name, m_folder.File(name), error);
    // The program is placed last, and only when the folder exists and every copy succeeded.
    m_made = !m_folder.Path().empty() && !error && PlaceProgram(program, Program());
}

void CInstallFolder::Start(QProcess& program, const QStringList& arguments, const std::string& images) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TOLVAREC_DISK_IMAGES", QString::fromStdString(images));
    // A screenshot folder set by the caller is kept; otherwise screenshots go to the test's
    // current folder.
    if (!environment.contains("TOLVAREC_SCREENSHOTS"))
        environment.insert("TOLVAREC_SCREENSHOTS", QDir::current().absoluteFilePath("screenshots"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(Path()));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QString::fromStdString(Program()), arguments);
}

tagProgramRun CInstallFolder::Run(const QStringList& arguments, const std::string& images, int patienceMs) const
{
    QProcess program;
    Start(program, arguments, images);
    tagProgramRun run;
    run.finished = program.waitForFinished(patienceMs);
    // A run out of patience is killed and given up to 5 s to end, so its output can still be read;
    // finished stays false.
    if (!run.finished) {
        program.kill();
        program.waitForFinished(5000);
    }
    // A crash or kill gives -1 rather than the last exit code.
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.output = program.readAll().toStdString();
    return run;
}
