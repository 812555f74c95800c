/*
 * Lists a FAT32 volume by reading each folder's clusters through the file system and parsing them
 * with CDRFat32Fdt. Folders wait on a stack, so the walk is depth-first. Found folders are pushed
 * with their path and first cluster. maxEntries caps the entries examined over the whole walk, not
 * the number kept.
 */
#include "Fat32VolumeWalk.h"

#include <utility>

#include "FileSystemCommon/CDRFat32Fdt.h"
#include "FileSystemCommon/IDRFileStream.h"

using namespace NORV;

namespace {

// Folders larger than this are taken as damage.
constexpr unsigned long long kMaxFolderSectors = 65536;
constexpr unsigned long long kAttrVolumeLabel = 0x08;

}  // namespace

std::string Fat32RecordName(IDRFileInfo& record)
{
    std::string name(1024, '\0');
    record.GetFileName(&name[0], static_cast<int>(name.size()));
    return name.substr(0, name.find('\0'));
}

std::vector<uint8_t> Fat32FolderBytes(CDRFileSystemFat32& fs, unsigned long long firstCluster)
{
    // Gets the folder's cluster chain as sector runs, capped at kMaxFolderSectors, and sums the
    // runs to size the buffer.
    const std::vector<tagSECTOR_OR_CLUSER_NODE> runs = fs.GetDataSectors(firstCluster, kMaxFolderSectors, false);
    unsigned long long sectors = 0;
    for (const tagSECTOR_OR_CLUSER_NODE& run : runs) sectors += run.sectorCount;
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(fs.GetStreamContinueSector(runs.data(), static_cast<long long>(runs.size())));
    std::vector<uint8_t> bytes(sectors * static_cast<unsigned long long>(fs.GetBytesPerSector()));
    // Gives an empty result when there is no stream or no sectors; a single Read then fills the
    // whole buffer.
    if (!stream || bytes.empty()) return {};
    if (stream->Read(0, bytes.data(), static_cast<unsigned int>(bytes.size())) != 0) return {};
    return bytes;
}

std::map<std::string, tagFat32Found> WalkFat32Volume(CDRFileSystemFat32& fs, size_t maxEntries)
{
    std::map<std::string, tagFat32Found> found;
    // The root's path prefix is empty, so its children have bare names.
    std::vector<std::pair<std::string, unsigned long long>> folders = {{"", fs.GetRootCluser()}};
    size_t visited = 0;
    while (!folders.empty() && visited < maxEntries) {
        // Taking from the back makes the walk depth-first.
        const std::pair<std::string, unsigned long long> folder = folders.back();
        folders.pop_back();
        std::vector<uint8_t> bytes = Fat32FolderBytes(fs, folder.second);
        CDRFat32Fdt fdt(bytes.data(), static_cast<int>(bytes.size()), false, false);
        // visited counts every parsed entry, skipped ones too, and is shared across all folders.
        for (int index = 0; visited < maxEntries; ++visited) {
            CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
            // used is the number of slots the entry took, long-name pieces included; zero or less
            // ends this folder.
            const int used = fdt.GetFat32FDT(index, record.Get());
            if (used <= 0) break;
            index += used;
            const std::string name = Fat32RecordName(*record);
            // Skips nameless entries, the dot entries and volume labels.
            if (name.empty() || name == "." || name == ".." || (record->GetFileAttr() & kAttrVolumeLabel) != 0)
                continue;
            const std::string path = folder.first + name;
            found[path] = tagFat32Found{record, record->GetIsFileDeleted() != 0};
            // The folder's first cluster comes from GetFilePosition, and its path gets a trailing
            // slash as the prefix for its children.
            if (record->IsFolder() == 1) folders.emplace_back(path + "/", record->GetFilePosition());
        }
    }
    return found;
}
