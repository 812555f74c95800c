#include "DiskImageTools.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

std::string FindTool(const std::string& name)
{
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        std::string path = dir + "/" + name;
        if (!dir.empty() && ::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
}

bool RunTool(const std::vector<std::string>& argv, const std::string& input, std::string* output)
{
    if (argv.empty()) return false;
    std::string tool = FindTool(argv[0]);
    if (tool.empty()) return false;
    CTestFolder io;
    const std::string in = io.File("in"), out = io.File("out");
    std::ofstream(in) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    if (output != nullptr) {
        std::ifstream text(out);
        std::stringstream all;
        all << text.rdbuf();
        *output = all.str();
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeSparseFile(const std::string& path, uint64_t sizeBytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(sizeBytes)) == 0;
    ::close(fd);
    return ok;
}

bool WriteFileBytes(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok =
        ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t offset, size_t length)
{
    std::vector<uint8_t> bytes(length);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    ssize_t n = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
    ::close(fd);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

bool SpliceFile(const std::string& from, const std::string& to, uint64_t offset)
{
    std::vector<char> chunk(1 << 20);
    std::ifstream in(from, std::ios::binary);
    int fd = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    if (!in || fd < 0) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool ok = true;
    while (ok && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::streamsize n = in.gcount();
        bool allZero = true;
        for (std::streamsize i = 0; i < n && allZero; ++i) allZero = chunk[static_cast<size_t>(i)] == 0;
        // Zero runs are skipped so that sparse images stay sparse.
        if (n > 0 && !allZero) ok = ::pwrite(fd, chunk.data(), static_cast<size_t>(n), static_cast<off_t>(offset)) == n;
        offset += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return ok;
}

bool PartitionImage(const std::string& image, const std::string& script)
{
    return RunTool({"sfdisk", "--no-reread", "--no-tell-kernel", image}, script);
}

bool MakeOnePartitionImage(const std::string& path, uint64_t sizeBytes)
{
    std::vector<uint8_t> bytes(sizeBytes);
    std::mt19937 random(7);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // The table goes into a sector of zeros, where no other signature lies.
    std::fill(bytes.begin(), bytes.begin() + std::min<size_t>(512, bytes.size()), 0);
    const std::string script = "label: dos\nstart=" + std::to_string(kOnePartitionImageStart / 512) + ", type=83\n";
    return WriteFileBytes(path, 0, bytes) && PartitionImage(path, script);
}

bool MakeFileSystemImage(const std::string& path, const std::string& kind, uint64_t sizeBytes, const std::string& label)
{
    if (!MakeSparseFile(path, sizeBytes)) return false;
    std::vector<std::string> argv;
    if (kind == "fat32")
        argv = {"mkfs.vfat", "-F", "32"};
    else if (kind == "exfat")
        argv = {"mkfs.exfat"};
    else if (kind == "ntfs")
        argv = {"mkntfs", "-q", "-F", "-f"};
    else if (kind == "apfs")
        argv = {"mkapfs"};
    else
        return false;
    if (!label.empty()) {
        argv.push_back(kind == "fat32" ? "-n" : "-L");
        argv.push_back(label);
    }
    argv.push_back(path);
    return RunTool(argv);
}

bool MakeFat32Image(const std::string& path, uint64_t sizeBytes, unsigned int bytesPerSector,
                    unsigned int sectorsPerCluster)
{
    return MakeSparseFile(path, sizeBytes) && RunTool({"mkfs.vfat", "-F", "32", "-S", std::to_string(bytesPerSector),
                                                       "-s", std::to_string(sectorsPerCluster), path});
}

bool RunMtool(const std::string& tool, const std::string& image, const std::vector<std::string>& args,
              std::string* output)
{
    // mtools checks the image against its own drive table unless told not to,
    // and converts names through the locale's character set.
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<std::string> argv = {tool, "-i", image};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv, std::string(), output);
}

bool MakeNtfsImage(const std::string& path, uint64_t sizeBytes, unsigned sectorBytes, unsigned clusterBytes,
                   const std::string& label, bool compressed)
{
    if (!MakeSparseFile(path, sizeBytes)) return false;
    std::vector<std::string> argv = {
        "mkntfs", "-q", "-F", "-Q", "-s", std::to_string(sectorBytes), "-c", std::to_string(clusterBytes), "-L", label};
    if (compressed) argv.push_back("-C");
    argv.push_back(path);
    return RunTool(argv);
}

long long InodeOf(const std::string& image, const std::string& path)
{
    std::string out;
    if (!RunTool({"ntfsinfo", "-F", path, image}, "", &out)) return -1;
    long long inode = -1;
    const size_t at = out.find("Dumping Inode ");
    if (at == std::string::npos || std::sscanf(out.c_str() + at, "Dumping Inode %lld", &inode) != 1) return -1;
    return inode;
}

CFuseNtfsMount::CFuseNtfsMount(const std::string& image, const std::string& folder, const std::string& options)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return;
    std::vector<std::string> argv = {"ntfs-3g"};
    if (!options.empty()) argv.insert(argv.end(), {"-o", options});
    argv.insert(argv.end(), {image, folder});
    if (RunTool(argv)) m_path = folder;
}

CFuseNtfsMount::~CFuseNtfsMount() { Unmount(); }

bool CFuseNtfsMount::Unmount()
{
    if (m_path.empty()) return true;
    const bool done = RunTool({"umount", m_path}) || RunTool({"fusermount", "-u", m_path});
    if (done) m_path.clear();
    return done;
}

bool DropCachedPages(const std::string& image, const std::string& node)
{
    const int file = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    const int device = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    const bool dropped = file >= 0 && device >= 0 && ::fsync(file) == 0 &&
                         ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED) == 0 && ::ioctl(device, BLKFLSBUF, 0) == 0;
    if (file >= 0) ::close(file);
    if (device >= 0) ::close(device);
    return dropped;
}

CAttachedLoop::CAttachedLoop(const std::string& image, eReads reads)
{
    std::vector<std::string> argv = {"losetup", "-r", "-P", "-f", "--show", image};
    if (reads == eReads::kDirect) argv.push_back("--direct-io=on");
    std::string out;
    if (Available() && RunTool(argv, "", &out)) m_node = out.substr(0, out.find('\n'));
    m_image = std::filesystem::weakly_canonical(image).string();
}

CAttachedLoop::CAttachedLoop(const std::string& image, const std::string& node)
{
    // The kernel lets a detached node go once its last opener (udev's probe
    // among them) closed it: a bounded number of tries, 20 ms apart.
    for (int attempt = 0; attempt < 100 && m_node.empty() && Available(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (RunTool({"losetup", "-r", "-P", node, image})) m_node = node;
    }
    m_image = std::filesystem::weakly_canonical(image).string();
}

CAttachedLoop::~CAttachedLoop()
{
    // A detach that meets another opener of the device (udev's probe, a
    // listing that reads it) can leave it attached: a bounded number of
    // tries, 20 ms apart, until the node reads the image no more.
    for (int attempt = 0; attempt < 100 && !m_node.empty() && StillAttached(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        RunTool({"losetup", "-d", m_node});
    }
}

bool CAttachedLoop::StillAttached() const
{
    const std::string name = std::filesystem::path(m_node).filename().string();
    std::ifstream in("/sys/block/" + name + "/loop/backing_file");
    std::string backing;
    std::getline(in, backing);
    return backing == m_image || backing == m_image + " (deleted)";
}

std::string CAttachedLoop::FirstPartition() const
{
    if (m_node.empty()) return std::string();
    const std::string node = m_node + "p1";
    if (::access(node.c_str(), F_OK) != 0) RunTool({"partx", "-a", m_node});
    return ::access(node.c_str(), F_OK) == 0 ? node : std::string();
}

bool CAttachedLoop::PointAt(const std::string& image)
{
    const int file = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    const int device = m_node.empty() ? -1 : ::open(m_node.c_str(), O_RDONLY | O_CLOEXEC);
    const bool pointed = file >= 0 && device >= 0 && ::ioctl(device, LOOP_CHANGE_FD, file) == 0;
    if (file >= 0) ::close(file);
    if (device >= 0) ::close(device);
    if (pointed) m_image = std::filesystem::weakly_canonical(image).string();
    return pointed;
}

bool CAttachedLoop::Available() { return ::geteuid() == 0 && ::access("/dev/loop-control", R_OK | W_OK) == 0; }

namespace {

// The file system's device a folder lies on; 0 when it cannot be told.
uint64_t DeviceOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_dev) : 0;
}

}  // namespace

CKillableFuseMount::CKillableFuseMount(uint64_t sizeBytes)
{
    const std::string tool = FindTool("ntfs-3g");
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0 || tool.empty()) {
        m_why = "a FUSE mount needs root, /dev/fuse and ntfs-3g";
        return;
    }
    const std::string image = m_folder.File("volume.img");
    if (!MakeSparseFile(image, sizeBytes) || !RunTool({"mkntfs", "-F", "-Q", "-q", image})) {
        m_why = "mkntfs made no volume";
        return;
    }
    const std::string point = m_folder.MakeFolder("mnt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {"ntfs-3g", "-o", "no_detach", image, point};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_why = "ntfs-3g did not start";
        return;
    }
    m_daemon = pid;
    // Mounted once the folder lies on another file system than its parent:
    // a bounded number of tries, 20 ms apart, while the daemon runs.
    const uint64_t parent = DeviceOf(m_folder.Path());
    for (int attempt = 0; attempt < 500 && DeviceOf(point) == parent; ++attempt) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            m_daemon = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (m_daemon > 0 && DeviceOf(point) != parent) {
        m_path = point;
        m_guard = std::make_unique<CFuseConnectionGuard>(point);
    } else {
        m_why = "ntfs-3g mounted nothing";
        Kill();
    }
}

CKillableFuseMount::~CKillableFuseMount()
{
    Kill();
    if (!m_path.empty()) RunTool({"umount", "-l", m_path});
}

bool CKillableFuseMount::Kill()
{
    if (m_daemon <= 0) return false;
    ::kill(m_daemon, SIGKILL);
    int status = 0;
    while (::waitpid(m_daemon, &status, 0) < 0 && errno == EINTR) {}
    m_daemon = -1;
    return true;
}

bool CKillableFuseMount::Freeze(bool frozen)
{
    return m_daemon > 0 && ::kill(m_daemon, frozen ? SIGSTOP : SIGCONT) == 0;
}

CUnfreezeLate::CUnfreezeLate(CKillableFuseMount& mount, std::chrono::seconds within)
    : m_watchdog(std::async(std::launch::async, [&mount, within, done = m_done.get_future()] {
          if (done.wait_for(within) != std::future_status::ready) mount.Freeze(false);
      }))
{
}

CUnfreezeLate::~CUnfreezeLate() { Done(); }

void CUnfreezeLate::Done()
{
    if (!m_watchdog.valid()) return;
    m_done.set_value();
    m_watchdog.wait();
    m_watchdog = {};
}

CFuseExfatMount::CFuseExfatMount(const std::string& image)
{
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0 || !CAttachedLoop::Available() ||
        FindTool("mount.exfat-fuse").empty() || m_folder.Path().empty()) {
        return;
    }
    std::string out;
    if (!RunTool({"losetup", "-f", "--show", image}, "", &out)) return;
    m_loop = out.substr(0, out.find('\n'));
    const std::string point = m_folder.MakeFolder("mnt");
    if (RunTool({"mount.exfat-fuse", m_loop, point})) m_path = point;
}

CFuseExfatMount::~CFuseExfatMount() { Unmount(); }

bool CFuseExfatMount::Unmount()
{
    bool done = true;
    if (!m_path.empty()) {
        done = RunTool({"umount", m_path});
        m_path.clear();
    }
    if (!m_loop.empty()) {
        done = RunTool({"losetup", "-d", m_loop}) && done;
        m_loop.clear();
    }
    return done;
}

namespace {

// The number that follows `key` in a checker's report; 0 when it says none.
uint64_t ReportedNumber(const std::vector<std::string>& argv, const std::string& key)
{
    std::string report;
    if (!RunTool(argv, std::string(), &report)) return 0;
    const size_t at = report.find(key);
    return at == std::string::npos ? 0 : std::strtoull(report.c_str() + at + key.size(), nullptr, 10);
}

// fsck.fat ends with "N files, USED/TOTAL clusters".
uint64_t FatCheckerFreeBytes(const std::string& volume)
{
    std::string report;
    if (!RunTool({"fsck.fat", "-n", "-v", volume}, std::string(), &report)) return 0;
    const size_t at = report.rfind(" files, ");
    if (at == std::string::npos) return 0;
    char* end = nullptr;
    const uint64_t used = std::strtoull(report.c_str() + at + 8, &end, 10);
    const uint64_t total = std::strtoull(end + 1, nullptr, 10);
    return (total - used) * FatClusterBytes(volume);
}

}  // namespace

bool MakePhotoStickImage(const std::string& image, const std::string& volume)
{
    constexpr uint64_t kMiB = 1024 * 1024;
    return MakeSparseFile(image, 16 * kMiB) &&
           PartitionImage(image,
                          "label: gpt\nstart=2048, size=16384, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, "
                          "name=\"Photos\"\n") &&
           MakeFileSystemImage(volume, "fat32", 8 * kMiB, "PHOTOS") && SpliceFile(volume, image, 1 * kMiB);
}

uint64_t FatClusterBytes(const std::string& volume)
{
    const std::vector<uint8_t> boot = ReadFileBytes(volume, 11, 3);
    return static_cast<uint64_t>(boot[0] | boot[1] << 8) * boot[2];
}

uint64_t CheckerFreeBytes(const std::string& kind, const std::string& volume)
{
    if (kind == "fat32") return FatCheckerFreeBytes(volume);
    if (kind == "exfat") {
        return ReportedNumber({"dump.exfat", volume}, "Free Clusters:") *
               ReportedNumber({"dump.exfat", volume}, "Cluster size:");
    }
    return ReportedNumber({"ntfsinfo", "-m", volume}, "Free Clusters:") *
           ReportedNumber({"ntfsinfo", "-m", volume}, "Cluster Size:");
}

namespace {

// Attaches the image to a loop device of its own and mounts its ext4 volume
// at the point: the loop device's node, or empty with nothing left attached.
// Never "mount -o loop": its search for a free loop device can hang on
// another program's loop device that hangs.
std::string MountExt4OnLoop(const std::string& image, const std::string& point)
{
    std::string node;
    if (FindTool("losetup").empty() || !RunTool({"losetup", "-f", "--show", image}, "", &node)) return std::string();
    node = node.substr(0, node.find('\n'));
    if (node.empty() || RunTool({"mount", "-t", "ext4", node, point})) return node;
    RunTool({"losetup", "-d", node});
    return std::string();
}

}  // namespace

CFreezableExt4Mount::CFreezableExt4Mount(uint64_t sizeBytes)
{
    const std::string image = m_folder.File("ext4.img");
    const std::string point = m_folder.MakeFolder("mnt");
    // Another user may reach the volume, as recoveries write there with their rights.
    ::chmod(m_folder.Path().c_str(), 0755);
    if (::geteuid() != 0 || FindTool("fsfreeze").empty() || FindTool("losetup").empty()) {
        m_why = "freezing a volume needs root, losetup and fsfreeze";
        return;
    }
    if (!MakeSparseFile(image, sizeBytes) || !RunTool({"mkfs.ext4", "-q", "-F", image})) {
        m_why = "mkfs.ext4 did not make the volume";
        return;
    }
    m_loop = MountExt4OnLoop(image, point);
    if (m_loop.empty())
        m_why = "the volume could not be mounted through a loop device";
    else
        m_path = point;
}

CFreezableExt4Mount::~CFreezableExt4Mount()
{
    Freeze(false);
    // A call left behind on it may still hold its files open: the unmount is
    // lazy, and the loop device goes once they are closed.
    if (!m_path.empty()) RunTool({"umount", "-l", m_path});
    if (!m_loop.empty()) RunTool({"losetup", "-d", m_loop});
}

namespace {

// The watcher of a frozen volume, run by bash as `watcher MOUNT LOOP PID`.
// Its input ending (the test lets go) thaws the volume, says "thawed" and
// ends. So does the death of the process PID, though a thread of it stuck
// on the volume keeps it from ending and its end of the input open: its main
// thread gone, or a kill pending (SIGKILL, bit 8 of the pending masks, which
// an ending process also sets on its other threads). The volume is then
// unmounted and its loop device detached once the process is gone. The
// process is looked at five times a second.
constexpr char kFreezeWatcher[] = R"(trap '' PIPE INT TERM HUP QUIT
dying() {
  [ -r "/proc/$1/status" ] || return 0
  while read -r key value _; do
    case "$key" in
      State:) case "$value" in Z|X) return 0 ;; esac ;;
      SigPnd:|ShdPnd:) (( 0x$value & 0x100 )) && return 0 ;;
    esac
  done < "/proc/$1/status"
  return 1
}
while :; do
  read -r -t 0.2 _
  if [ $? -le 128 ]; then fsfreeze -u "$1" && echo thawed; exit 0; fi
  dying "$3" && break
done
fsfreeze -u "$1"
for _ in $(seq 300); do [ -e "/proc/$3" ] || break; sleep 0.2; done
umount -l "$1"
losetup -d "$2"
)";

// How long a watcher told to let go may take to thaw the volume.
constexpr int kThawWithinMs = 30000;

}  // namespace

bool CFreezableExt4Mount::Freeze(bool frozen)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_path.empty()) return false;
    if (frozen == (m_letGo >= 0)) return true;
    if (!frozen) {
        ::close(m_letGo);
        m_letGo = -1;
        std::string said;
        pollfd output{m_thawed, POLLIN, 0};
        char bytes[64];
        ssize_t got = 0;
        while (::poll(&output, 1, kThawWithinMs) > 0 && (got = ::read(m_thawed, bytes, sizeof(bytes))) > 0)
            said.append(bytes, static_cast<size_t>(got));
        ::close(m_thawed);
        m_thawed = -1;
        return said == "thawed\n";
    }
    // Started first, in a session of its own (setsid -f forks and leaves it
    // to init): a test runner that kills this process and its children, or
    // a terminal's Ctrl-C, does not end the watcher with it.
    int input[2] = {-1, -1}, output[2] = {-1, -1};
    if (FindTool("setsid").empty() || FindTool("bash").empty()) return false;
    if (::pipe2(input, O_CLOEXEC) != 0) return false;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {
        "setsid", "-f", "bash", "-c", kFreezeWatcher, "watcher", m_path, m_loop, std::to_string(::getpid())};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const std::string setsid = FindTool("setsid");
    const int rc = ::posix_spawn(&pid, setsid.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    int status = 0;
    if (rc == 0)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(input[1]);
        ::close(output[0]);
        return false;
    }
    m_letGo = input[1];
    m_thawed = output[0];
    return RunTool({"fsfreeze", "-f", m_path});
}

bool CFreezableExt4Mount::WaitForHeldWriter(std::chrono::milliseconds within)
{
    const auto bound = std::chrono::steady_clock::now() + within;
    for (;;) {
        // A write held by a frozen volume waits in the kernel on the
        // volume's write lock.
        std::error_code ignored;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
            std::string wait;
            std::ifstream(task.path() / "wchan") >> wait;
            if (wait.find("percpu_rwsem") != std::string::npos) return true;
        }
        if (std::chrono::steady_clock::now() >= bound) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

CReservedExt4Mount::CReservedExt4Mount(uint64_t sizeBytes, eImageReach reach)
{
    const std::string image =
        reach == eImageReach::kAnyone ? m_folder.File("ext4.img") : m_folder.MakeFolder("root-alone") + "/ext4.img";
    const std::string point = m_folder.MakeFolder("mnt");
    // Another user may reach the volume, as the test writes there with their rights.
    ::chmod(m_folder.Path().c_str(), 0755);
    if (::geteuid() != 0)
        m_why = "only root may mount a volume";
    else if (!MakeSparseFile(image, sizeBytes) || !RunTool({"mkfs.ext4", "-q", "-F", "-m", "50", image}))
        m_why = "mkfs.ext4 did not make the volume";
    else if ((m_loop = MountExt4OnLoop(image, point)).empty())
        m_why = "the volume could not be mounted through a loop device";
    else
        m_path = point;
}

CReservedExt4Mount::~CReservedExt4Mount()
{
    if (!m_path.empty()) RunTool({"umount", m_path});
    if (!m_loop.empty()) RunTool({"losetup", "-d", m_loop});
}
