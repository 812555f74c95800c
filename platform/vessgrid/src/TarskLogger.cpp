#include "vessgrid/vessgrid.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

class CTarskLogger final : public ITarskLogger {
public:
    bool Open(const char* path, int append) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseLocked();
        if (!path || !*path) return false;
        m_file = std::fopen(path, append ? "ae" : "we");
        return m_file != nullptr;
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
