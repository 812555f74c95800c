/*
 * Packs a folder tree through minizip, using file descriptors relative to each parent so every
 * step opens exactly the entry it examined. CFolderPacker walks one folder, writes an entry for
 * each sub-folder before recursing into it, and streams each regular file in 64 KiB blocks. Its
 * methods return false only when writing to the archive fails; that stops the walk, and PackFolder
 * then removes the archive.
 */
#include "FolderZip.h"

#include <dirent.h>
#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace xlo {

namespace {

// General-purpose flag bit 11: entry names are UTF-8.
constexpr uLong kUtf8NameFlag = 0x800;
constexpr size_t kCopyBlockBytes = 64 * 1024;

// minizip's own opener would truncate whatever the path names, a link
// included; the archive is always a new file of ours.
voidpf ZCALLBACK OpenNewArchive(voidpf, const void* path, int)
{
    // O_EXCL fails if anything already exists at the path, a link included; the mode 0600 keeps
    // the archive readable by its owner only.
    int fd = open(static_cast<const char*>(path), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "w+b");
    // The descriptor is closed by hand only when fdopen failed; otherwise the FILE owns it.
    if (file == nullptr) close(fd);
    return file;
}

// Converts the modification time to local time. tm counts years from 1900 while the zip date takes
// the full year, so 124 becomes 2024; the month stays 0-based.
zip_fileinfo EntryInfo(const struct stat& info)
{
    zip_fileinfo entry{};
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    entry.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    entry.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    entry.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    entry.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    entry.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    entry.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return entry;
}

class CFolderPacker {
public:
    explicit CFolderPacker(zipFile zip) : m_zip(zip) {}

    // Takes folderFd. False once writing into the archive has failed.
    bool AddFolder(int folderFd, const std::string& prefix, unsigned depth);

private:
    bool OpenEntry(const std::string& name, const struct stat& info);
    bool AddSubFolder(int parentFd, const std::string& name, const std::string& prefix, unsigned depth);
    bool AddFile(int parentFd, const std::string& name, const std::string& prefix);
    bool CopyInto(int fd, uint64_t sizeBytes);

    zipFile m_zip;
    std::vector<char> m_block = std::vector<char>(kCopyBlockBytes);
};

bool CFolderPacker::AddFolder(int folderFd, const std::string& prefix, unsigned depth)
{
    // On success the DIR owns folderFd and closedir closes it; a folder that cannot be read is
    // skipped, not counted as a write failure.
    DIR* folder = fdopendir(folderFd);
    if (folder == nullptr) {
        close(folderFd);
        return true;
    }
    bool written = true;
    while (written) {
        const dirent* child = readdir(folder);
        if (child == nullptr) break;
        const std::string name = child->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // With AT_SYMLINK_NOFOLLOW a link reports itself as a link, so it is neither a folder nor
        // a regular file and is skipped.
        if (fstatat(dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            written = AddSubFolder(dirfd(folder), name, prefix, depth);
        } else if (S_ISREG(info.st_mode)) {
            written = AddFile(dirfd(folder), name, prefix);
        }
    }
    closedir(folder);
    return written;
}

bool CFolderPacker::OpenEntry(const std::string& name, const struct stat& info)
{
    const zip_fileinfo entry = EntryInfo(info);
    // Sizes of 0xFFFFFFFF bytes or more need zip64 fields, so a 5 GiB log turns zip64 on and a 10
    // MiB one does not.
    const int zip64 = static_cast<uint64_t>(info.st_size) >= 0xFFFFFFFFull ? 1 : 0;
    return zipOpenNewFileInZip4_64(m_zip, name.c_str(), &entry, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0,
                                   -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, kUtf8NameFlag, zip64) == ZIP_OK;
}

bool CFolderPacker::AddSubFolder(int parentFd, const std::string& name, const std::string& prefix, unsigned depth)
{
    // The root is depth 0, so folders down to depth 31 are packed; at depth 31, 31 + 1 reaches 32
    // and the sub-folder is left out without failing.
    if (depth + 1 >= kMaxPackDepth) return true;
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat info {};
    const std::string entryName = prefix + name + "/";
    // The folder's own entry is written and closed before its contents. On success AddFolder takes
    // fd; on failure it is closed here.
    if (fstat(fd, &info) != 0 || !OpenEntry(entryName, info) || zipCloseFileInZip(m_zip) != ZIP_OK) {
        close(fd);
        return false;
    }
    return AddFolder(fd, entryName, depth + 1);
}

bool CFolderPacker::AddFile(int parentFd, const std::string& name, const std::string& prefix)
{
    // Read-only, no link, and no blocking open should a FIFO have taken the
    // file's place since it was examined.
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat info {};
    bool written = true;
    // Checked again on the open descriptor, since the name may now name something else; the size
    // taken here bounds the copy.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        written = OpenEntry(prefix + name, info) && CopyInto(fd, static_cast<uint64_t>(info.st_size));
        // The close is evaluated before written, so the entry is closed even when the copy failed.
        written = zipCloseFileInZip(m_zip) == ZIP_OK && written;
    }
    close(fd);
    return written;
}

bool CFolderPacker::CopyInto(int fd, uint64_t sizeBytes)
{
    // The size measured when the file was opened bounds the copy, so a
    // file that keeps growing cannot keep the packing going.
    uint64_t copiedBytes = 0;
    while (copiedBytes < sizeBytes) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(m_block.size(), sizeBytes - copiedBytes));
        const ssize_t got = pread(fd, m_block.data(), want, static_cast<off_t>(copiedBytes));
        // A file that shrank or failed to read ends its entry early with what was copied; only an
        // archive write fails the packing.
        if (got <= 0) break;
        if (zipWriteInFileInZip(m_zip, m_block.data(), static_cast<unsigned>(got)) != ZIP_OK) return false;
        copiedBytes += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

int PackFolder(const std::string& folder, const std::string& archive)
{
    zlib_filefunc64_def io{};
    fill_fopen64_filefunc(&io);
    io.zopen64_file = OpenNewArchive;
    zipFile zip = zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (zip == nullptr) return -1;

    bool written = true;
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened still yields an empty archive and the answer 0.
    if (folderFd >= 0) written = CFolderPacker(zip).AddFolder(folderFd, std::string(), 0);
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    if (written && closed) return 0;
    // Both a failed walk and a failed close remove the partial archive.
    unlink(archive.c_str());
    return -1;
}

}  // namespace xlo
