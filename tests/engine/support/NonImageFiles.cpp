/*
 * Makes an empty file, a 511-byte file, a folder and a named pipe in the test folder. Each is
 * paired, along with a path that is never created, with the error its open as an image is expected
 * to record.
 */
#include "NonImageFiles.h"

#include <sys/stat.h>

#include <fstream>

#include "TarskBased/TarskErrors.h"

std::vector<tagNonImage> MakeNonImages(const CTestFolder& dir)
{
    std::ofstream(dir.File("empty.img")).close();
    // 511 bytes is one short of a 512-byte sector.
    MakeSparseFile(dir.File("short.img"), 511);
    ::mkdir(dir.File("folder.img").c_str(), 0700);
    ::mkfifo(dir.File("pipe.img").c_str(), 0600);
    return {
        {"missing file", dir.File("missing.img"), TarskBased::kErrFileSystemCall},
        {"empty file", dir.File("empty.img"), TarskBased::kErrGeneral},
        {"no whole sector", dir.File("short.img"), TarskBased::kErrGeneral},
        {"a folder opens but is no image", dir.File("folder.img"), TarskBased::kErrGeneral},
        {"a pipe would hold the open until a writer came", dir.File("pipe.img"), TarskBased::kErrGeneral},
    };
}
