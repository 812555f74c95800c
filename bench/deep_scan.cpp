// Deep-scan throughput: a whole deep scan of an image through the scanner
// (fast-scan phase, carving with every registered parser, filing of the
// carved files) against a plain sequential read of the same image, both
// read past the page cache, as a scan of a disk reads it.
//
//   deep_scan IMAGE
#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchMeasure.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileParser/CDRFileParserTable.h"
#include "FileSystem/IDRFileSystem.h"
#include "ImageFileDevice.h"
#include "Scaner/IDRScanner.h"
#include "TarskBased/TarskTime.h"
#include "productadaptermac/DREngineWiring.h"

namespace {

using namespace NORV;

constexpr int kPasses = 3;

// The figures of the last pass: the carved-file count taken from the task's progress, and the item
// count of the scanner's data store.
struct tagScanResult {
    unsigned long long carvedFiles = 0;
    long long records = 0;
};

// Builds a whole-disk file system over the image device spanning size/512 sectors, then runs a
// full scan on it to its end and reads its figures. Returns true only when the task's state is
// finished.
bool DeepScan(const std::string& path, uint64_t size, tagScanResult& result)
{
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(path);
    if (!device) return false;
    CDRRefPtr<IDRFileSystem> disk = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemWholeDisk, device.Get(), nullptr, 0, size / 512, 0, nullptr, 0));
    CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(CreateScanner(device.Get()));
    if (!disk || !scanner) return false;
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(scanner->Scan(kScanTypeFull, disk.Get()));
    if (!task) return false;
    task->StartTask();
    // Blocks until the scan ends, so the pass time covers the whole scan.
    task->Wait(kTarskInfinite);
    TASK_PROGRESS_INFO progress{};
    task->GetProgress(&progress);
    result.carvedFiles = progress.result0;
    CDRRefPtr<IDRUnknown> data = CDRRefPtr<IDRUnknown>::Adopt(scanner->GetDataInterface());
    // Null when the scanner gives no data interface or that interface lacks the data-manager one;
    // the record count is then 0.
    IDRDataManager* store = data ? static_cast<IDRDataManager*>(data->GetInterface(kIDRDataManagerInterface)) : nullptr;
    result.records = store ? store->GetItemCount() : 0;
    return task->GetState() == kTaskFinished;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    // Rounded down to whole 512-byte sectors. For example, 1000 bytes gives 512, and an image
    // under one sector gives 0 and stops the run.
    const uint64_t size = bench::SourceBytes(path) / 512 * 512;
    if (size == 0) {
        std::fprintf(stderr, "cannot read the size of %s\n", path.c_str());
        return 1;
    }
    // The parsers and engine are set up once, before any pass, so their setup stays outside every
    // time.
    InitFileParser();
    InstallEngine();
    // The plain read is timed first, with the same pass count and cache drop, as the baseline each
    // scan figure is set against.
    const bench::tagPassTimes read =
        bench::BestUncachedTimes(path, kPasses, [&] { return bench::PlainRead(path, size); });
    tagScanResult result;
    // result keeps only the last pass's figures, since each pass overwrites them.
    const bench::tagPassTimes scan =
        bench::BestUncachedTimes(path, kPasses, [&] { return DeepScan(path, size, result); });
    // A failed pass gives -1. A wall time of 0 would also make the rates below divide by zero.
    if (read.wall <= 0 || scan.wall <= 0) {
        std::fprintf(stderr, "a pass over %s failed\n", path.c_str());
        return 1;
    }
    const double mib = static_cast<double>(size) / (1 << 20);
    const double gib = mib / 1024;
    std::printf("image            %s (%.0f MiB, best of %d, each past the page cache)\n", path.c_str(), mib, kPasses);
    std::printf("carved files     %llu (%lld records)\n", result.carvedFiles, result.records);
    std::printf("plain read       %10.1f MiB/s %8.3f processor s/GiB\n", mib / read.wall, read.processor / gib);
    std::printf("deep scan        %10.1f MiB/s %8.3f processor s/GiB\n", mib / scan.wall, scan.processor / gib);
    // The speed ratio is read time over scan time, so it is below 1 when the scan is slower. The
    // processor ratio runs the other way: 0.5 s of scan against 0.1 s of read prints 5.0.
    std::printf("scan / read      %10.3f (speed) %6.1f (processor time)\n", read.wall / scan.wall,
                scan.processor / read.processor);
    return 0;
}
