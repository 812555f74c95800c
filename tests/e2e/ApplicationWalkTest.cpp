// The application as a user meets it: each walk starts the program's run
// from its own install folder over disk images made here and drives its
// pages with the mouse (see Walks.cpp); this side makes the disks, checks
// what came back and that no disk changed by a byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CarvingHarness.h"
#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "InstallFolder.h"
#include "LostPartitionDisk.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "RecoveryRun.h"
#include "Screenshot.h"
#include "WalkPlans.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kWalkPatienceMs = 240000;

// This program, which walks the application from its install folders.
std::string Walker() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string Bytes(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path, 0, 128 * kMiB);
    return std::string(bytes.begin(), bytes.end());
}

struct tagPlacedFile {
    const char* folder;  // "" for the root, else "::Docs"
    const char* name;
    size_t bytes;
    char seed;
};

// Docs { a.txt, b.txt, Sub { c.txt } }, Photos { x.txt }, notes.txt,
// keep.txt and gone.txt, which is deleted.
const tagPlacedFile kFatFiles[] = {
    {"::", "notes.txt", 3000, 'n'},   {"::", "keep.txt", 9000, 'k'},   {"::", "gone.txt", 5000, 'g'},
    {"::Docs", "a.txt", 3000, 'a'},   {"::Docs", "b.txt", 70000, 'b'}, {"::Docs/Sub", "c.txt", 9000, 'c'},
    {"::Photos", "x.txt", 4000, 'x'},
};

bool MakeFatDisk(const CTestFolder& folder, std::string& disk)
{
    const std::string volume = folder.File("fat32.img");
    disk = folder.File("fat-disk.img");
    if (!MakeFat32Image(volume, 40 * kMiB, 512, 1) || !RunMtool("mmd", volume, {"::Docs", "::Docs/Sub", "::Photos"}))
        return false;
    for (const tagPlacedFile& file : kFatFiles)
        if (!RunMtool("mcopy", volume, {folder.Write(file.name, PatternFiller(file.bytes, file.seed)), file.folder}))
            return false;
    return RunMtool("mdel", volume, {"::gone.txt"}) && MakeDiskAroundVolume(disk, volume, "c");
}

// Pictures that carving finds with their exact sizes, one per MiB of a disk
// with no partition table.
const std::vector<std::string> kCarvedFixtures = {"jfif.jpg", "plain.png", "exif.jpg", "progressive.jpg"};

bool MakeRawDisk(const CTestFolder& folder, std::string& disk)
{
    disk = folder.File("raw-disk.img");
    if (!MakeSparseFile(disk, kRawDiskBytes)) return false;
    for (size_t i = 0; i < kCarvedFixtures.size(); ++i)
        if (!WriteFileBytes(disk, (i + 1) * kMiB, ReadFixture(kCarvedFixtures[i]))) return false;
    return true;
}

class ApplicationWalkTest : public ::testing::Test {
protected:
    // Runs a walk from the install folder and checks it passed.
    void Walk(const CInstallFolder& install, const char* walk, const std::string& images,
              const std::string& destination = std::string())
    {
        QStringList arguments = {"--walk", walk};
        if (!destination.empty()) arguments << QString::fromStdString(destination);
        const tagProgramRun run = install.Run(arguments, images, kWalkPatienceMs);
        EXPECT_TRUE(run.finished) << walk << " did not end";
        EXPECT_EQ(run.exitCode, 0) << walk << ":\n" << run.output;
    }

    CTestFolder m_scratch{WalkScratchRoot()};
};

TEST_F(ApplicationWalkTest, DeletedFilesComeBackByteIdenticalWithTheirNamesAndFolders)
{
    std::string disk;
    ASSERT_TRUE(MakeFatDisk(m_scratch, disk)) << "the image tools failed";
    const std::string before = Bytes(disk);
    const std::string destination = m_scratch.MakeFolder("recovered here");
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());

    Walk(install, kWalkDeleted, disk, destination);

    EXPECT_TRUE(Bytes(disk) == before) << "the scanned disk changed";
    // Everything lands in one dated folder below the destination, folders
    // by their own names (the path tree shows them with their file counts).
    std::map<std::string, std::string> recovered;
    ::testing::Message listing;
    for (const auto& file : FilesBelow(destination)) {
        const std::string inDatedFolder = file.first.substr(file.first.find('/') + 1);
        recovered[inDatedFolder] = file.second;
        listing << inDatedFolder << "\n";
    }
    struct Expected {
        const char* path;
        size_t bytes;
        char seed;
    };
    const Expected expected[] = {
        {"NO NAME/Docs/a.txt", 3000, 'a'},
        {"NO NAME/Docs/b.txt", 70000, 'b'},
        {"NO NAME/Docs/Sub/c.txt", 9000, 'c'},
        {"NO NAME/notes.txt", 3000, 'n'},
        // The deleted entry lost its first letter.
        {"NO NAME/#one.txt", 5000, 'g'},
    };
    for (const Expected& e : expected) {
        ASSERT_EQ(recovered.count(e.path), 1u) << e.path << " is missing from\n" << listing;
        EXPECT_TRUE(recovered[e.path] == PatternFiller(e.bytes, e.seed)) << e.path << " differs";
    }
    EXPECT_EQ(recovered.size(), std::size(expected)) << "only what was checked comes back:\n" << listing;
}

TEST_F(ApplicationWalkTest, TheWizardSceneLeadsToAScanAndItsResults)
{
    std::string disk;
    ASSERT_TRUE(MakeFatDisk(m_scratch, disk)) << "the image tools failed";
    const std::string before = Bytes(disk);
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());
    // The scene switch as a former run left it: the wizard.
    std::ofstream(install.File("app_config.ini"))
        << "[RecoveryTheme]\nScene_mode=false\n[AppSatrtState]\nFirstStart=true\n";

    Walk(install, kWalkWizard, disk);

    EXPECT_TRUE(Bytes(disk) == before) << "the scanned disk changed";
}

// A deep scan keeps its record beside the program; a later start offers it
// for the same drive and the results come from it.
TEST_F(ApplicationWalkTest, ADeepScanOfARawDiskIsReusedFromItsRecordOnTheNextStart)
{
    std::string disk;
    ASSERT_TRUE(MakeRawDisk(m_scratch, disk));
    const std::string before = Bytes(disk);
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());

    Walk(install, kWalkDeep, disk);
    const std::map<std::string, std::string> records = FilesBelow(install.File("SaveScan"));
    EXPECT_EQ(records.size(), 1u) << "one record of the deep scan";
    // Records are told apart by their time to the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Walk(install, kWalkDeepAgain, disk);

    EXPECT_EQ(FilesBelow(install.File("SaveScan")).size(), records.size()) << "the reuse made no new record";
    EXPECT_TRUE(Bytes(disk) == before) << "the scanned disk changed";
}

// A disk like MakeFatDisk's whose volume carries the twins' label and holds
// a folder of its own, with a file, alone.
bool MakeTwinDisk(const CTestFolder& folder, int index, std::string& disk)
{
    const std::string name = kTwinFolders[index];
    const std::string volume = folder.File(name + "-volume.img");
    disk = folder.File(name + ".img");
    return MakeFat32Image(volume, 40 * kMiB, 512, 1) && RunMtool("mlabel", volume, {std::string("::") + kTwinLabel}) &&
           RunMtool("mmd", volume, {"::" + name}) &&
           RunMtool("mcopy", volume, {folder.Write(name + ".txt", PatternFiller(6000, name[0])), "::" + name}) &&
           MakeDiskAroundVolume(disk, volume, "c");
}

// Two disks of one size whose volumes carry one label: the record of a deep
// scan of the first is not offered for the second, whose results are its
// own, and is offered again for the first.
TEST_F(ApplicationWalkTest, ASavedRecordIsOfferedOnlyForItsOwnDiskOfTwoWithOneLabel)
{
    std::string first;
    std::string second;
    ASSERT_TRUE(MakeTwinDisk(m_scratch, 0, first) && MakeTwinDisk(m_scratch, 1, second)) << "the image tools failed";
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());

    Walk(install, kWalkTwins, first + ":" + second, first + ":" + second);

    EXPECT_EQ(FilesBelow(install.File("SaveScan")).size(), 2u) << "one record of each disk, none of the reuse";
}

// A disk plugged in after the user chose a partition, and the drives listed
// again: the chosen tile stays chosen, and the scan reads that partition's
// disk, not the one now listed first.
TEST_F(ApplicationWalkTest, APartitionChosenBeforeADiskIsPluggedInIsTheOneScanned)
{
    std::string first;
    std::string second;
    ASSERT_TRUE(MakeTwinDisk(m_scratch, 0, first) && MakeTwinDisk(m_scratch, 1, second)) << "the image tools failed";
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());

    Walk(install, kWalkPlugIn, second, first + ":" + second);
}

// A disk whose partition table was wiped: of the two volumes the partition
// search finds, the second (NTFS) is scanned and all it holds recovered. Its
// files come back once each and byte-exact, the first volume's not at all.
TEST_F(ApplicationWalkTest, TheSecondLostPartitionFoundIsScannedAndItsFilesComeBackOnce)
{
    tagLostPartitionDisk disk;
    ASSERT_TRUE(MakeLostPartitionDisk(m_scratch, disk)) << "the image tools failed";
    const std::string before = Bytes(disk.path);
    const std::string destination = m_scratch.MakeFolder("recovered lost");
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());

    Walk(install, kWalkLostPartition, disk.path, destination);

    EXPECT_TRUE(Bytes(disk.path) == before) << "the scanned disk changed";
    std::map<std::string, std::vector<std::string>> byName;
    ::testing::Message listing;
    for (const auto& file : FilesBelow(destination)) {
        byName[file.first.substr(file.first.rfind('/') + 1)].push_back(file.second);
        listing << file.first << "\n";
    }
    for (const tagLostPartitionFile& file : disk.files[1]) {
        ASSERT_EQ(byName[file.name].size(), 1u) << file.name << " once in\n" << listing;
        EXPECT_TRUE(byName[file.name][0] == PatternFiller(file.sizeBytes, file.seed)) << file.name << " differs";
    }
    for (const tagLostPartitionFile& file : disk.files[0])
        EXPECT_EQ(byName.count(file.name), 0u) << "a file of the first volume:\n" << listing;
}

// Bytes of a size text's unit ("MB").
double UnitBytes(const std::string& unit)
{
    double bytes = 1;
    for (const char* u : {"B", "KB", "MB", "GB", "TB"}) {
        if (unit == u) return bytes;
        bytes *= 1024;
    }
    return 0;
}

// A FAT32 partition's tile tells the free space its volume has, as the FAT
// checker counts it, with a bar of the used part; its size is its own.
TEST_F(ApplicationWalkTest, AFat32PartitionTileShowsTheFreeSpaceItsVolumeHas)
{
    std::string disk;
    ASSERT_TRUE(MakeFatDisk(m_scratch, disk)) << "the image tools failed";
    const std::string volume = m_scratch.File("fat32.img");
    const double size = static_cast<double>(std::filesystem::file_size(volume));
    const double free = static_cast<double>(CheckerFreeBytes("fat32", volume));
    ASSERT_GT(free, size / 2) << "the volume is nearly empty";
    const std::string report = m_scratch.MakeFolder("tile");
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());

    Walk(install, kWalkFreeSpace, disk, report);

    std::ifstream read(report + "/" + kTileReport);
    std::string text;
    int barShown = 0;
    int barValue = -1;
    ASSERT_TRUE(std::getline(read, text) && read >> barShown >> barValue) << "the walk wrote no report";
    std::smatch figures;
    ASSERT_TRUE(
        std::regex_match(text, figures, std::regex("([0-9.]+) (B|KB|MB|GB|TB)可用，共([0-9.]+) (B|KB|MB|GB|TB)")))
        << text;
    // The text rounds to hundredths of its unit.
    const double freeUnit = UnitBytes(figures[2]);
    const double sizeUnit = UnitBytes(figures[4]);
    EXPECT_NEAR(std::stod(figures[1]) * freeUnit, free, 0.006 * freeUnit) << text;
    EXPECT_NEAR(std::stod(figures[3]) * sizeUnit, size, 0.006 * sizeUnit) << text;
    EXPECT_EQ(barShown, 1);
    EXPECT_NEAR(barValue, 100 * (size - free) / size, 1.0) << "the bar shows the used part";
}

// Whether a screen shows the main window: a row of its light background
// wider than the splash.
bool ShowsMainWindow(const QImage& screen)
{
    for (int y = screen.height() / 3; y < screen.height() * 2 / 3; y += 40) {
        int light = 0;
        for (int x = 0; x < screen.width(); ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            light += std::abs(pixel.red() - 249) <= 2 && std::abs(pixel.green() - 249) <= 2 &&
                     std::abs(pixel.blue() - 249) <= 2;
        }
        if (light >= 800) return true;
    }
    return false;
}

// The built program itself, from its own install folder, as a user starts
// it with their own rights; the screen is grabbed once the window is up.
TEST_F(ApplicationWalkTest, TheBuiltProgramStartedWithDebugNomalShowsItsWindow)
{
    CInstallFolder install(BuiltProgram(TOLVAREC_PROGRAM));
    ASSERT_TRUE(install.Made());
    QProcess program;
    install.Start(program, {"DebugNomal"}, std::string());
    ASSERT_TRUE(program.waitForStarted(10000));
    QImage screen;
    const bool shown = QTest::qWaitFor(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return ShowsMainWindow(screen) || program.state() == QProcess::NotRunning;
        },
        60000);
    const char* folder = std::getenv("TOLVAREC_SCREENSHOTS");
    screen.save(QString::fromLocal8Bit(folder && *folder ? folder : "screenshots") + "/e2e-program-started.png");
    EXPECT_TRUE(shown && program.state() == QProcess::Running) << program.readAll().toStdString();
    program.terminate();
    if (!program.waitForFinished(10000)) program.kill();
    program.waitForFinished(5000);
}

// Whether a thread of the process waits on a frozen volume's write lock now.
bool HoldsAWrite(qint64 process)
{
    std::error_code ignored;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", ignored)) {
        std::string wait;
        std::ifstream(task.path() / "wchan") >> wait;
        if (wait.find("percpu_rwsem") != std::string::npos) return true;
    }
    return false;
}

// Whether the process has ended: gone, or its first thread a zombie while
// another is still held.
bool Ended(qint64 process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line) && line.rfind("State:", 0) != 0) {}
    return line.empty() || line.find('Z') != std::string::npos;
}

// The copies' hidden parts below the folder.
std::vector<std::string> PartsBelow(const std::string& folder)
{
    std::vector<std::string> parts;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (NORV::IsPartName(entry.path().filename().string())) parts.push_back(entry.path().string());
    return parts;
}

// SIGTERM while a frozen destination holds the write of a copy: the program
// ends within the seconds its window is given, its process stays (a zombie)
// only until the volume thaws, and the copy's hidden part goes then.
TEST_F(ApplicationWalkTest, ASignalWhileAFrozenDestinationHoldsAWriteLeavesNoPartOnceItThaws)
{
    if (!CAttachedLoop::Available() || FindTool("fsfreeze").empty() || FindTool("mkfs.ext4").empty())
        GTEST_SKIP() << "freezing a volume needs root, loop devices, mkfs.ext4 and fsfreeze";
    CFreezableExt4Mount volume(64 * kMiB);
    if (volume.Path().empty()) GTEST_SKIP() << volume.Why();
    std::string disk;
    ASSERT_TRUE(MakeFatDisk(m_scratch, disk)) << "the image tools failed";
    const std::string destination = volume.Path() + "/recovered";
    ASSERT_EQ(::mkdir(destination.c_str(), 0755), 0);
    CInstallFolder install(Walker());
    ASSERT_TRUE(install.Made());
    QProcess program;
    install.Start(program, {"--walk", kWalkFrozenSignal, QString::fromStdString(destination)}, disk);
    ASSERT_TRUE(program.waitForStarted(10000));
    const qint64 pid = program.processId();
    const bool writing = QTest::qWaitFor(
        [&] { return std::filesystem::exists(install.File(kWritingMark)) || program.state() == QProcess::NotRunning; },
        kWalkPatienceMs);
    ASSERT_TRUE(writing && program.state() == QProcess::Running) << "the walk never came to its first write:\n"
                                                                 << program.readAll().toStdString();
    ASSERT_TRUE(volume.Freeze(true));
    std::ofstream(install.File(kFrozenMark)) << "frozen";
    EXPECT_TRUE(QTest::qWaitFor([pid] { return HoldsAWrite(pid); }, 30000)) << "no write waits on the destination";
    EXPECT_EQ(PartsBelow(destination).size(), 1u) << "no part is being written";

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    // The five seconds the window is given to take a signal, and room to end.
    EXPECT_TRUE(QTest::qWaitFor([pid] { return Ended(pid); }, 6500)) << "the program did not end";
    ASSERT_TRUE(volume.Freeze(false));
    EXPECT_TRUE(program.waitForFinished(30000)) << "the program stayed once the volume thawed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return PartsBelow(destination).empty(); }, 30000))
        << "the part stayed once the volume thawed";
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

}  // namespace
