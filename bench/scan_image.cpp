// One scan of an image and the recovery of everything found, driven through
// the scan driver the way the pages drive it, with the figures of the run.
//
//   scan_image [--mode deleted|formatted|deep|partition] [--listed N] IMAGE OUTDIR
//
// An image file is offered as a further drive (TOLVAREC_DISK_IMAGES), a
// device is found among the machine's disks, and the scan takes the drive
// that reads that very file or device, or stops when no drive does; OUTDIR
// must not exist yet, and a relative one is taken from the working folder.
// See README.md for what is printed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchMeasure.h"
#include "DiskImageTools.h"
#include "FacadeRun.h"
#include "ImageRoad.h"
#include "OutputFolder.h"
#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace {

constexpr uint32_t kOutcomeSlots = 1u << 22;
// The scan and each plain read start with none of the image in the page
// cache, so that the two read alike; the best of a few reads.
constexpr int kPlainPasses = 5;
// A scan shorter than this swings between identical runs by more than the
// figure means: the lister's ratio is then taken over a few pairs of runs.
constexpr double kShortScanSeconds = 2.0;
constexpr int kShortRunPairs = 7;
// The exit status of a run whose scan lost its source: the figures printed
// are of a scan that is not whole.
constexpr int kExitSourceLost = 3;

struct tagOptions {
    E_CHOOSE_BUTTON_INDEX mode = kChooseDeep;
    // Files the volume lists (make_many_files.sh's count): fls must list as many.
    unsigned long long listed = 100000;
    std::string image;
    std::string outDir;
};

bool ParseMode(const std::string& text, E_CHOOSE_BUTTON_INDEX& mode)
{
    // clang-format off
    static const std::map<std::string, E_CHOOSE_BUTTON_INDEX> kModes = {
        {"deleted", kChooseDeleted}, {"formatted", kChooseFormatted}, {"deep", kChooseDeep},
        {"partition", kChooseLostPartition}};
    // clang-format on
    const auto found = kModes.find(text);
    if (found == kModes.end()) return false;
    mode = found->second;
    return true;
}

bool ParseOptions(int argc, char** argv, tagOptions& options)
{
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mode") {
            if (i + 1 >= argc || !ParseMode(argv[++i], options.mode)) return false;
        } else if (arg == "--listed") {
            if (i + 1 >= argc) return false;
            options.listed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            plain.push_back(arg);
        }
    }
    if (plain.size() != 2) return false;
    options.image = plain[0];
    options.outDir = plain[1];
    return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first partition's start sector in the image's MBR, 0 when the image
// starts with a volume (its boot code begins with a jump) or holds no entry.
uint64_t FirstPartitionStart(const std::string& path)
{
    const std::vector<uint8_t> sector = ReadFileBytes(path, 0, 512);
    if (sector.size() != 512 || sector[510] != 0x55 || sector[511] != 0xAA) return 0;
    if (sector[0] == 0xEB || sector[0] == 0xE9) return 0;
    const size_t entry = 446;
    if ((sector[entry] & 0x7F) != 0 || sector[entry + 4] == 0) return 0;
    uint64_t start = 0;
    for (int i = 3; i >= 0; --i) start = (start << 8) | sector[entry + 8 + static_cast<size_t>(i)];
    return start;
}

// Live regular files in an open lister's recursive listing: lines such as
// "+ r/r 1234:\tname"; deleted ones carry a "*" before the number, and the
// volume label is listed as a file too.
size_t ListedFiles(const std::string& listing)
{
    size_t files = 0;
    size_t line = 0;
    while (line < listing.size()) {
        size_t end = listing.find('\n', line);
        if (end == std::string::npos) end = listing.size();
        const std::string text = listing.substr(line, end - line);
        const size_t kind = text.find("r/r ");
        if (kind != std::string::npos && text.compare(kind + 4, 2, "* ") != 0 &&
            text.find("(Volume Label Entry)") == std::string::npos) {
            ++files;
        }
        line = end + 1;
    }
    return files;
}

// One run of fls over the image's first volume: the files it listed and
// its times; wall -1 when it is missing or failed.
struct tagListerRun {
    size_t listed = 0;
    double wall = -1;
    double processor = 0;
};

tagListerRun RunLister(const std::string& image)
{
    const std::vector<std::string> command = {"fls", "-r", "-o", std::to_string(FirstPartitionStart(image)), image};
    std::string listing;
    // Read past the page cache, as the scan it is compared with reads.
    bench::DropCachedPages(image);
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    tagListerRun run;
    run.wall = bench::BestSeconds(1, [&] { return RunTool(command, std::string(), &listing); });
    getrusage(RUSAGE_CHILDREN, &after);
    const auto processor = [](const rusage& usage) {
        return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
    };
    run.processor = processor(after) - processor(before);
    run.listed = ListedFiles(listing);
    return run;
}

// The ratios of a short scan: the first pair's and those of further pairs of
// a scan and an fls run, each pair back to back; printed as their median and
// spread. Left out when a further run fails.
void PrintShortRunRatios(const std::string& image, const tagListerRun& first, const bench::tagPassTimes& scan,
                         const std::function<bench::tagPassTimes()>& scanAgain)
{
    std::vector<double> wall = {first.wall / scan.wall};
    std::vector<double> processor = {first.processor / scan.processor};
    for (int pair = 1; pair < kShortRunPairs; ++pair) {
        const bench::tagPassTimes again = scanAgain();
        const tagListerRun lister = again.wall > 0 ? RunLister(image) : tagListerRun{};
        if (lister.wall < 0) {
            std::printf(
                "fls to scan ratio: left out, the scan took %.3f s, too short to compare once, and a "
                "further run failed\n",
                scan.wall);
            return;
        }
        wall.push_back(lister.wall / again.wall);
        processor.push_back(lister.processor / again.processor);
    }
    const auto spread = [](const std::vector<double>& figures) {
        return *std::max_element(figures.begin(), figures.end()) - *std::min_element(figures.begin(), figures.end());
    };
    std::printf(
        "fls to scan ratio: median %.2f, spread %.2f over %d pairs of runs (processor time median %.2f, "
        "spread %.2f); the scan took %.3f s, too short to compare once\n",
        bench::Median(wall), spread(wall), kShortRunPairs, bench::Median(processor), spread(processor), scan.wall);
}

// The deleted-files scan against The Sleuth Kit's fls over the same volume,
// in the same run; left out when fls is missing or does not list the
// volume's files. A short scan is run again (scanAgain) beside further fls runs.
void CompareWithLister(const std::string& image, unsigned long long volumeFiles, const bench::tagPassTimes& scan,
                       const std::function<bench::tagPassTimes()>& scanAgain)
{
    const tagListerRun lister = RunLister(image);
    if (lister.wall < 0) {
        std::printf("fls: not run (missing, or it failed)\n");
        return;
    }
    std::printf("fls listed files: %zu\nfls seconds: %.3f\nfls processor seconds: %.3f\n", lister.listed, lister.wall,
                lister.processor);
    if (lister.listed != volumeFiles) {
        std::printf("fls to scan ratio: left out, fls listed %zu files, not %llu\n", lister.listed, volumeFiles);
        return;
    }
    if (scan.wall < kShortScanSeconds) {
        PrintShortRunRatios(image, lister, scan, scanAgain);
        return;
    }
    std::printf("fls to scan ratio: %.2f (processor time %.2f)\n", lister.wall / scan.wall,
                lister.processor / scan.processor);
}

int Fail(const char* what)
{
    std::fprintf(stderr, "scan_image: %s\n", what);
    return 1;
}

void PrintTree(CFacadeRun& run, E_TREE_TYPE type, int depth, const char* name)
{
    unsigned long long total = 0;
    for (const tagTreeCount& count : run.CountFiles(type, depth)) {
        std::printf("found %s \"%s\": %llu files\n", name, count.text.c_str(),
                    static_cast<unsigned long long>(count.files));
        total += count.files;
    }
    std::printf("found %s tree: %llu files\n", name, total);
}

int Run(const tagOptions& options)
{
    CDataRecoveryScanDriver& driver = *static_cast<CDataRecoveryScanDriver*>(GetScanDrive());
    CFacadeRun run(driver, 0);
    const tagImageRoad road = ChooseImageRoad(run, driver, options.image, options.mode);
    if (road.driveRow >= 0)
        std::printf("drive \"%s\"\n", run.Drives().Column(0)[static_cast<size_t>(road.driveRow)].c_str());
    if (road.sourceLost) {
        std::printf("scan end: source lost\n");
        Fail(road.failure.c_str());
        return kExitSourceLost;
    }
    if (road.scanRow < 0) return Fail(road.failure.c_str());
    if (options.mode == kChooseLostPartition)
        std::printf("lost partitions found: %d, scanning \"%s\"\n", run.FoundPartitions().GetItemCount(),
                    run.FoundPartitions().Column(0)[0].c_str());
    const int scanRow = road.scanRow;
    bool scanned = false;
    bench::DropCachedPages(options.image);
    const bench::tagPassTimes scan = bench::BestTimes(1, [&] { return scanned = run.Scan(scanRow); });
    if (!scanned) {
        // The engine refused the start; one refused because the disk did not
        // answer wants the drives listed again, as the page does.
        if (driver.WasDriveListedUnanswered(&run.Drives(), road.driveRow))
            return Fail("the scan was refused: the disk did not answer, list the drives again");
        return Fail("the scan could not be started");
    }
    const double scanSeconds = scan.wall;
    // The engine keeps the loss with the run, as the scanning page reads it.
    const bool sourceLost = driver.GetRunSourceLoss(kThreadScan) != kSourceLossNone;
    std::printf("scan end: %s\n", sourceLost ? "source lost" : "complete");

    PrintTree(run, kTreePath, 0, "path");
    // The file-type tree's one top item holds a folder per category.
    PrintTree(run, kTreeFileType, 1, "category");
    PrintTree(run, kTreeDeleted, 0, "deleted");

    double recoverSeconds = 0;
    size_t recovered = 0, failed = 0;
    if (!CFacadeRun::CanRecover()) {
        std::printf("recovery: not available in this build\n");
    } else {
        if (mkdir(options.outDir.c_str(), 0755) != 0) return Fail("OUTDIR could not be made");
        run.TickAll(kTreePath);
        std::vector<tagRecoverOutcome> outcomes;
        const auto recoverStart = std::chrono::steady_clock::now();
        if (!run.Recover(options.outDir + "/", kTreePath, outcomes, kOutcomeSlots)) return Fail("recovery failed");
        recoverSeconds = SecondsSince(recoverStart);
        for (const tagRecoverOutcome& outcome : outcomes) {
            if (outcome.result == 0) {
                ++recovered;
                continue;
            }
            ++failed;
            std::printf("failed: \"%s\" (%llu bytes): %s\n", outcome.name.c_str(),
                        static_cast<unsigned long long>(outcome.size), NORV::OutcomeWords(outcome.result).c_str());
        }
    }

    const uint64_t bytes = bench::SourceBytes(options.image);
    const double plainSeconds = bench::BestUncachedReadSeconds(options.image, bytes, kPlainPasses);
    const double mib = static_cast<double>(bytes) / (1 << 20);
    const double scanRate = scanSeconds > 0 ? mib / scanSeconds : 0;
    const double plainRate = plainSeconds > 0 ? mib / plainSeconds : 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files recovered: %zu\nfailed outcomes: %zu\n", recovered, failed);
    std::printf("scan seconds: %.3f\nrecovery seconds: %.3f\n", scanSeconds, recoverSeconds);
    std::printf("scan rate: %.1f MiB/s\nplain read rate: %.1f MiB/s\n", scanRate, plainRate);
    std::printf(
        "scan to plain read ratio: %.3f (both read past the page cache: the image's cached pages are "
        "dropped before the scan and before each plain read)\n",
        plainRate > 0 ? scanRate / plainRate : 0);
    std::printf("scan processor seconds: %.3f\n", scan.processor);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    if (options.mode == kChooseDeleted) {
        CompareWithLister(options.image, options.listed, scan, [&] {
            bench::DropCachedPages(options.image);
            return bench::BestTimes(1, [&] { return run.Scan(scanRow); });
        });
    }
    return sourceLost ? kExitSourceLost : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    tagOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: scan_image [--mode deleted|formatted|deep|partition] [--listed N] IMAGE OUTDIR\n");
        return 2;
    }
    struct stat seen {};
    if (stat(options.outDir.c_str(), &seen) == 0) return Fail("OUTDIR exists already");
    options.outDir = FullOutputFolder(options.outDir);
    if (options.outDir.empty()) return Fail("OUTDIR must name a new folder in an existing one");
    char* image = realpath(options.image.c_str(), nullptr);
    if (!image) return Fail("IMAGE cannot be found");
    options.image = image;
    std::free(image);
    // Before the first GetScanDrive: the catalog reads the list when it is made.
    // A device is one of the machine's disks already, and the list takes
    // files alone: it would name a device there as skipped.
    struct stat node {};
    if (stat(options.image.c_str(), &node) == 0 && S_ISBLK(node.st_mode))
        unsetenv("TOLVAREC_DISK_IMAGES");
    else
        setenv("TOLVAREC_DISK_IMAGES", options.image.c_str(), 1);
    const int result = Run(options);
    DelScanDrive(GetScanDrive());
    return result;
}
