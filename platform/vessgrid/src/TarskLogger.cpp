#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>

#include "vessgrid/vessgrid.h"

namespace {

bool IsRegularFile(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

std::string FormatLine(int level, const char* text)
{
    char stamp[32] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    return std::string(stamp) + " [" + std::to_string(level) + "] " + text + "\n";
}

// Gives up on the line at the first real error: a full disk must not hold the caller.
void WriteAll(int fd, const std::string& line)
{
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = write(fd, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<size_t>(written);
    }
}

class CTarskLogger final : public ITarskLogger {
public:
    bool Open(const char* path, int append) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseLocked();
        if (!path || !*path) return false;
        // Without O_NONBLOCK a named pipe would hold the open until a reader came.
        const int fd =
            open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0), 0600);
        if (fd < 0) return false;
        if (!IsRegularFile(fd) || (!append && ftruncate(fd, 0) != 0) ||
            fcntl(fd, F_SETFL, append ? O_APPEND : 0) != 0) {
            close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }

    bool OpenDescriptor(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseLocked();
        if (fd < 0) return false;
        if (!IsRegularFile(fd)) {
            close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }

    void Write(int level, const char* text) override
    {
        if (!text || level < m_minLevel.load() || !m_enabled.load()) return;
        const std::string line = FormatLine(level, text);
        // One write per line, nothing held back: a kill or a crash keeps
        // every line logged before it, and the line it explains.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0) WriteAll(m_fd, line);
    }

    // Nothing is held back, so there is nothing to flush.
    void Flush() override {}

    void Close() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseLocked();
    }

    void SetLevel(int minLevel, int enabled) override
    {
        m_minLevel = minLevel;
        m_enabled = enabled != 0;
    }

private:
    void CloseLocked()
    {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

    std::mutex m_mutex;
    int m_fd = -1;
    std::atomic<int> m_minLevel{0};
    std::atomic<bool> m_enabled{true};
};

}  // namespace

ITarskLogger* GetTarskLogger()
{
    // Never destroyed: engine threads may still log while the process exits.
    static CTarskLogger* logger = new CTarskLogger;
    return logger;
}
