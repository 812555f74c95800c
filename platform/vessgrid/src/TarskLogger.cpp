#include "vessgrid/vessgrid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

bool IsRegularFile(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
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
        return AdoptLocked(fd, append ? "a" : "w");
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
        return AdoptLocked(fd, "w");
    }

    void Write(int level, const char* text) override
    {
        if (!text || level < m_minLevel.load() || !m_enabled.load()) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file) return;
        char stamp[32] = {};
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
        std::fprintf(m_file, "%s [%d] %s\n", stamp, level, text);
    }

    void Flush() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_file) std::fflush(m_file);
    }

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
    bool AdoptLocked(int fd, const char* mode)
    {
        m_file = fdopen(fd, mode);
        if (m_file == nullptr) close(fd);
        return m_file != nullptr;
    }

    void CloseLocked()
    {
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
    }

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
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
