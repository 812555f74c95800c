#include "SingleFileCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/DRCopyJudgement.h"

namespace {

std::string ReadAll(int fd)
{
    std::string bytes;
    char block[65536];
    ssize_t got = 0;
    while ((got = pread(fd, block, sizeof(block), static_cast<off_t>(bytes.size()))) > 0)
        bytes.append(block, static_cast<size_t>(got));
    return bytes;
}

}  // namespace

tagSingleCopy CopySingle(NORV::CDRProductAdapter& adapter, unsigned long long id, unsigned long long size,
                         const std::string& path)
{
    tagSingleCopy single;
    const auto stream = NORV::CDRRefPtr<NORV::IDRFileStream>::Adopt(adapter.GetStream(id));
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (!stream || fd < 0) {
        if (fd >= 0) close(fd);
        return single;
    }
    NORV::tagBlockCopySteps steps;
    NORV::IDRFileStream* read = stream.Get();
    steps.read = [read](unsigned long long offset, unsigned char* buffer, unsigned int length) {
        return read->Read(static_cast<long long>(offset), buffer, length) == 0;
    };
    const NORV::eCopy copy = adapter.CopyFile(id, size, stream.Get(), fd, steps);
    single.outcome = NORV::CopyOutcome(copy);
    single.kept = NORV::CopyKept(copy);
    single.bytes = ReadAll(fd);
    close(fd);
    return single;
}
