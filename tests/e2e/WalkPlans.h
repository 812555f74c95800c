// The disks the walks scan and the walks themselves, shared by the program
// that makes the disks and checks the outcome and the program's run that
// walks.
#pragma once

#include <cstdint>
#include <string>

// A disk image with no partition table or file system, only files to carve.
constexpr uint64_t kRawDiskBytes = 8ull * 1024 * 1024;

// The walks, by the name the program's run is given.
constexpr char kWalkDeleted[] = "deleted";               // home, deleted files, partition, recovery
constexpr char kWalkWizard[] = "wizard";                 // the wizard scene to the results
constexpr char kWalkDeep[] = "deep";                     // home, deep scan of the raw disk
constexpr char kWalkDeepAgain[] = "deep-again";          // the same, reusing the saved record
constexpr char kWalkLostPartition[] = "lost-partition";  // the wiped disk's second found partition, recovery
constexpr char kWalkFreeSpace[] = "free-space";          // what the FAT32 partition's tile tells
// Deep scans of two disks whose FAT32 volumes share a label, each disk's
// record offered for that disk only; the argument is "first:second", the
// two disks' image paths.
constexpr char kWalkTwins[] = "twins";
// A deleted-files scan of the second twin disk's partition, chosen before the
// first disk is plugged in (added to the images the program lists) and the
// drives are listed again; the argument is "first:second".
constexpr char kWalkPlugIn[] = "plug-in";
// The label both twin volumes carry, and the folder each holds alone.
constexpr char kTwinLabel[] = "TWINS";
constexpr const char* kTwinFolders[] = {"FirstTwin", "SecondTwin"};
// Deep scan of the one disk image the program is offered, to its results;
// prints the files found and the process's peak memory against
// 1 KiB a file plus 64 MiB (bench/window_memory.sh).
constexpr char kWalkDeepMemory[] = "deep-memory";

// The deleted-files walk to its recovery, whose first write of a copy waits
// for the case to freeze the destination's volume and is then held there:
// it marks that it waits with a file kWritingMark beside the program and
// writes once the case put kFrozenMark there. The case ends the program
// with a signal; the walk never passes on its own.
constexpr char kWalkFrozenSignal[] = "frozen-signal";
constexpr char kWritingMark[] = "writing";
constexpr char kFrozenMark[] = "frozen";

// What the free-space walk read on the tile, one line each: its size text
// ("… 可用，共…"), whether its bar shows (1 or 0) and the bar's value.
constexpr char kTileReport[] = "tile.txt";

// Runs the application as "tolvarecmac DebugNomal" and walks it; the
// deleted-files and lost-partition walks recover into argument, a folder,
// the free-space walk writes its report there, the memory walk takes the
// disk's size from it. Returns 0 when the walk passed and the program ended
// with 0.
int RunWalk(const std::string& walk, const std::string& argument);
