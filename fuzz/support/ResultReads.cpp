/*
 * Walks the data manager's folder tree depth-first from the top level and reads each file's
 * candidate streams through a file system chosen per record. Caps apply to the number of look-ups
 * and to the bytes read. CTreeReader carries the running byte total across all files, so the walk
 * stops once the budget is spent.
 */
#include "ResultReads.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "ProductAdapter/DRCandidateStreams.h"

using namespace NORV;

namespace {

// File and folder look-ups are counted together across the whole walk.
constexpr size_t kMaxRecords = 4096;
// The recovery writer reads a file of up to 4 MiB in one piece; the first
// 1 MiB of each stream, and 16 MiB in all, is enough for a fuzz input.
constexpr long long kMaxStreamBytes = 1 << 20;
constexpr long long kMaxInputBytes = 16 << 20;

class CTreeReader {
public:
    explicit CTreeReader(const FileSystemOfRecord& fileSystemOf) : m_fileSystemOf(fileSystemOf) {}

    void ReadFile(IDRFileInfo& record)
    {
        const CDRRefPtr<IDRFileSystem> fileSystem = m_fileSystemOf(record);
        for (const CDRRefPtr<IDRFileStream>& stream :
             CollectCandidateStreams(fileSystem.Get(), &record, eCandidateMode::kAll)) {
            // Takes the smallest of the stream's readable length, the per-stream cap and what is
            // left of the total. With 15.5 MiB already read, a 2 MiB stream reads 0.5 MiB.
            const long long bytes = std::min(
                {ReadableBytes(stream.Get(), record.GetFileSize()), kMaxStreamBytes, kMaxInputBytes - m_readBytes});
            // Zero or less means nothing is readable or no budget is left.
            if (bytes <= 0) continue;
            m_block.resize(static_cast<size_t>(bytes));
            // Reads the whole amount in one go from offset 0, into a buffer reused for every
            // stream.
            stream->Read(0, m_block.data(), static_cast<unsigned int>(bytes));
            m_readBytes += bytes;
        }
    }

    bool Spent() const { return m_readBytes >= kMaxInputBytes; }

private:
    const FileSystemOfRecord& m_fileSystemOf;
    std::vector<unsigned char> m_block;
    long long m_readBytes = 0;
};

}  // namespace

void ReadResultFiles(IDRDataManager& data, const FileSystemOfRecord& fileSystemOf)
{
    CTreeReader reader(fileSystemOf);
    // Because pending is a stack, the walk is depth-first, and visited keeps a folder reached
    // twice, or a loop back to the top, from being walked again.
    std::vector<long long> pending{kDataManagerTopLevel};
    std::unordered_set<long long> visited{kDataManagerTopLevel};
    size_t records = 0;
    while (!pending.empty() && records < kMaxRecords && !reader.Spent()) {
        const long long folder = pending.back();
        pending.pop_back();
        // Indices start at -1 and rise until GetChildFile returns null, and each file found counts
        // toward kMaxRecords.
        for (long long k = -1; records < kMaxRecords && !reader.Spent(); ++k, ++records) {
            const CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(data.GetChildFile(folder, k));
            if (!file) break;
            reader.ReadFile(*file);
        }
        // Subfolders are listed even after the byte budget is spent, but the outer loop then stops
        // before walking them.
        for (long long k = -1; records < kMaxRecords; ++k, ++records) {
            const CDRRefPtr<IDRFileInfo> child = CDRRefPtr<IDRFileInfo>::Adopt(data.GetChildFolder(folder, k));
            if (!child) break;
            const long long id = static_cast<long long>(child->GetFileID());
            if (visited.insert(id).second) pending.push_back(id);
        }
    }
}

FileSystemOfRecord ScanFileSystemOf(IDRDataManager& data, IDRFileSystem* scanned)
{
    // Data is captured by reference, so the returned function must not outlive the data manager.
    return [&data, scanned](IDRFileInfo& record) {
        CDRRefPtr<IDRFileSystem> fileSystem =
            CDRRefPtr<IDRFileSystem>::Adopt(data.GetFileSystem(static_cast<long long>(record.GetFileID())));
        // A record with no file system of its own falls back to the scanned one, which is shared
        // rather than adopted because the caller keeps its own reference.
        return fileSystem ? fileSystem : CDRRefPtr<IDRFileSystem>::Share(scanned);
    };
}
