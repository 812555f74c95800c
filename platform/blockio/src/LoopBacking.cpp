#include "blockio/LoopBacking.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "blockio/BoundedCall.h"
#include "blockio/CallUnderWay.h"

namespace blockio {
namespace {

// sysfs counts a partition's start in 512-byte units whatever the disk's sector.
constexpr uint64_t kSysfsSectorBytes = 512;
// The most digits a 64-bit number has.
constexpr size_t kMaxNumberDigits = 20;

// The first line of a sysfs attribute; empty when it cannot be read or runs
// longer than any path.
std::string ReadFirstLine(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::string();
    char text[PATH_MAX + 1];
    ssize_t n = 0;
    do {
        n = ::read(fd, text, sizeof text);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0 || static_cast<size_t>(n) == sizeof text) return std::string();
    const std::string all(text, static_cast<size_t>(n));
    return all.substr(0, all.find('\n'));
}

std::optional<uint64_t> ReadNumber(const std::string& path)
{
    const std::string text = ReadFirstLine(path);
    if (text.empty() || text.size() > kMaxNumberDigits || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<uint64_t>(value);
}

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The kernel hands a loop device's file's device number in its own form:
// the major number in bits 8-19, the minor's low byte below it and its
// other bits above.
uint64_t DeviceOfKernelNumber(uint64_t number)
{
    const unsigned int majorPart = static_cast<unsigned int>((number & 0xfff00) >> 8);
    const unsigned int minorPart = static_cast<unsigned int>((number & 0xff) | ((number >> 12) & 0xfff00));
    return static_cast<uint64_t>(makedev(majorPart, minorPart));
}

// The key under which asks of one device wait: a device that hung one
// answers the next at once.
std::string AskKey(uint64_t device) { return "loop-file " + std::to_string(device); }

std::optional<uint64_t> BlockDeviceOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISBLK(status.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(status.st_rdev);
}

// A descriptor closed with the last copy of the call that holds it, whether
// the call ran or was not tried.
struct tagOwnDescriptor {
    explicit tagOwnDescriptor(int descriptor) : fd(descriptor) {}
    ~tagOwnDescriptor()
    {
        if (fd >= 0) ::close(fd);
    }
    tagOwnDescriptor(const tagOwnDescriptor&) = delete;
    tagOwnDescriptor& operator=(const tagOwnDescriptor&) = delete;
    const int fd;
};

// call() on the runner, waited `within` at most; what it opens it closes
// itself, however long after the wait it returns.
std::optional<NodeIdentity> AskWithin(uint64_t device, std::chrono::milliseconds within,
                                      std::function<std::optional<NodeIdentity>()> call)
{
    const BoundedCall ask(AskKey(device), "loop-look");
    return ask.Find<NodeIdentity>(
        [call = std::move(call)] {
            const CallUnderWay underWay;
            return call();
        },
        within);
}

}  // namespace

std::optional<BackingFile> LoopBackingOf(const std::string& sysRoot, uint64_t device)
{
    const dev_t number = static_cast<dev_t>(device);
    const std::string link =
        sysRoot + "/dev/block/" + std::to_string(major(number)) + ":" + std::to_string(minor(number));
    char resolved[PATH_MAX];
    if (link.size() >= PATH_MAX || ::realpath(link.c_str(), resolved) == nullptr) return std::nullopt;
    std::string dir = resolved;
    uint64_t start = 0;
    if (Exists(dir + "/partition")) {
        // A partition's bytes are its disk's from its start on.
        const std::optional<uint64_t> sectors = ReadNumber(dir + "/start");
        const size_t slash = dir.find_last_of('/');
        if (!sectors || *sectors > UINT64_MAX / kSysfsSectorBytes || slash == std::string::npos || slash == 0)
            return std::nullopt;
        start = *sectors * kSysfsSectorBytes;
        dir.resize(slash);
    }
    BackingFile backing;
    backing.path = ReadFirstLine(dir + "/loop/backing_file");
    const std::optional<uint64_t> offset = ReadNumber(dir + "/loop/offset");
    if (backing.path.empty() || backing.path[0] != '/' || !offset || *offset > UINT64_MAX - start) return std::nullopt;
    backing.offset = *offset + start;
    return backing;
}

std::optional<NodeIdentity> LoopFileOf(int deviceFd)
{
    struct loop_info64 info {};
    if (::ioctl(deviceFd, LOOP_GET_STATUS64, &info) != 0) return std::nullopt;
    return NodeIdentity{DeviceOfKernelNumber(info.lo_device), info.lo_inode};
}

std::optional<NodeIdentity> LoopFileWithin(int deviceFd, std::chrono::milliseconds within)
{
    const std::optional<uint64_t> device = BlockDeviceOf(deviceFd);
    if (!device) return std::nullopt;
    // The runner keeps a descriptor of its own: the caller's may be closed,
    // and its number taken by another file, while the ask still hangs.
    const auto own = std::make_shared<const tagOwnDescriptor>(::fcntl(deviceFd, F_DUPFD_CLOEXEC, 0));
    if (own->fd < 0) return std::nullopt;
    return AskWithin(*device, within, [own] { return LoopFileOf(own->fd); });
}

std::optional<NodeIdentity> LoopFileAtNode(const std::string& node, uint64_t device, std::chrono::milliseconds within)
{
    return AskWithin(device, within, [node, device]() -> std::optional<NodeIdentity> {
        const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return std::nullopt;
        const std::optional<uint64_t> opened = BlockDeviceOf(fd);
        const std::optional<NodeIdentity> file =
            opened && *opened == device ? LoopFileOf(fd) : std::optional<NodeIdentity>();
        ::close(fd);
        return file;
    });
}

int LookAtLoopFile(const std::string& path, const NodeIdentity& file)
{
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(status.st_mode) || static_cast<uint64_t>(status.st_dev) != file.device ||
        static_cast<uint64_t>(status.st_ino) != file.inode) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

}  // namespace blockio
