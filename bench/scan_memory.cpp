// Memory of three scans of one image in one process, driven through the scan
// driver into the real result models as the window does: the peak resident
// size from each scan's start to its filled results page (trees rebuilt, the
// first top-level folder listed) against 1 KiB per found file plus 64 MiB,
// and the resident size after each scan's results are let go. The 64 MiB
// are the fixed part, for the program and the scan's read windows; below
// 65,536 found files the per-file part is the smaller, and the ratio against
// the goal says nothing about the files: it is left out.
//
//   scan_memory [--mode deep|deleted] IMAGE     (deep by default)
#include <QApplication>
#include <QStandardItem>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ProcessMemory.h"
#include "ScanResultsRelease.h"
#include "ScannedViews.h"

namespace {

constexpr int kScans = 3;
// The goal's fixed part, 64 MiB, and what it allows each found file.
constexpr unsigned long long kBaseKiB = 64 * 1024;
constexpr unsigned long long kKiBPerFile = 1;

}  // namespace

int main(int argc, char** argv)
{
    E_CHOOSE_BUTTON_INDEX mode = kChooseDeep;
    const char* image = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            ++i;
            mode = std::strcmp(argv[i], "deleted") == 0 ? kChooseDeleted : kChooseDeep;
        } else {
            image = argv[i];
        }
    }
    if (!image) return std::fprintf(stderr, "usage: scan_memory [--mode deep|deleted] IMAGE\n"), 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ShareHeapArenas();  // as the program does
    QApplication application(argc, argv);
    const unsigned long long startKiB = ProcessStatusKiB("VmRSS:");
    std::printf("resident before the first scan: %.1f MiB\n", startKiB / 1024.0);
    for (int scan = 1; scan <= kScans; ++scan) {
        ResetPeakMemory();
        const unsigned long long beforeKiB = ProcessStatusKiB("VmRSS:");
        auto views = std::make_unique<CScannedViews>();
        if (!views->Scan(image, mode)) return std::fprintf(stderr, "scan %d did not end\n", scan), 1;
        QStandardItem* root = views->PathTree().invisibleRootItem();
        if (root->rowCount() == 0 || !views->ListFolder(root->child(0)))
            return std::fprintf(stderr, "scan %d: no results page\n", scan), 1;
        const unsigned long long files = views->PathTree().GetFileItems();
        const unsigned long long peakKiB = ProcessStatusKiB("VmHWM:");
        const unsigned long long goalKiB = files * kKiBPerFile + kBaseKiB;
        std::printf("scan %d: %llu files; peak %.1f MiB; peak above the scan's start %.1f MiB\n", scan, files,
                    peakKiB / 1024.0, (peakKiB - beforeKiB) / 1024.0);
        if (files * kKiBPerFile < kBaseKiB) {
            std::printf(
                "scan %d goal (1 KiB a file plus a fixed 64 MiB for the program and the scan's read "
                "windows): left out, %llu files make less of it than its fixed part\n",
                scan, files);
        } else {
            std::printf(
                "scan %d goal (1 KiB a file plus a fixed 64 MiB for the program and the scan's read "
                "windows): %.1f MiB, ratio %.2f (%.0f bytes a file above 64 MiB)\n",
                scan, goalKiB / 1024.0, static_cast<double>(peakKiB) / goalKiB,
                (static_cast<double>(peakKiB) - kBaseKiB) * 1024.0 / files);
        }
        // The page lets the scan go and deletes its models.
        views->Release();
        views.reset();
        const unsigned long long releasedKiB = ProcessStatusKiB("VmRSS:");
        std::printf("scan %d released: resident %.1f MiB (%+.1f MiB against before the first scan)\n", scan,
                    releasedKiB / 1024.0, (static_cast<double>(releasedKiB) - startKiB) / 1024.0);
    }
    return 0;
}
