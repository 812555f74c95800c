/*
 * Works out the application's folder and the paths of its log, temporary, configuration and
 * settings files on first call, and keeps them in static strings. Each getter goes through Cached
 * under one process-wide recursive lock. An empty result is not kept, so the next call computes
 * again, and paths built on the log folder stay empty until that folder opens.
 */
#include "CAppDir.h"

#include <fcntl.h>

#include <functional>
#include <mutex>

#include "AppFolder.h"
#include "Core/UniqueFd.h"
#include "VelmoraBasedFile.h"

namespace {

const char kProductCode[] = "dwepkultor";

// Worker threads may ask while the start-up thread fills a value; a value is
// written once under the lock and only read afterwards. Values are made from
// other values, so the lock is taken again on the same thread.
std::recursive_mutex& CacheLock()
{
    static std::recursive_mutex lock;
    return lock;
}

const std::string& Cached(std::string& cache, const std::function<std::string()>& compute)
{
    static const std::string kNotYet;
    std::lock_guard<std::recursive_mutex> hold(CacheLock());
    // Only an empty cache is computed, so a kept value never changes and references handed out
    // earlier stay valid.
    if (cache.empty()) cache = compute();
    // Returns the shared empty string, not the cache, so a caller's reference cannot later turn
    // into a path.
    return cache.empty() ? kNotYet : cache;
}

// The folder name beside the executable, "/"-ended; its descriptor, kept
// open for the life of the process, goes to descriptor.
std::string AppFolder(const char* name, int& descriptor)
{
    const std::string& app = CAppDir::GetAppPath();
    const BaseCore::CUniqueFd parent(open(app.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // If the application folder cannot be opened, descriptor is left unchanged, so it stays -1 and
    // the path is tried again on the next call.
    if (parent.Get() < 0) return std::string();
    const std::string path = app + name;
    const int folder = OpenAppFolder(parent.Get(), name, path);
    if (folder < 0) return std::string();
    descriptor = folder;
    // Example: app path "/opt/app/" and name "log" give "/opt/app/log/"; descriptor is written
    // only once the folder is open.
    return path + "/";
}

}  // namespace

std::string CAppDir::m_appPath;
std::string CAppDir::m_appLogPath;
std::string CAppDir::m_appTmpPath;
int CAppDir::m_appLogFolder = -1;
int CAppDir::m_appTmpFolder = -1;
std::string CAppDir::m_appUILogFileName;
std::string CAppDir::m_appConfigureFilePath;
std::string CAppDir::m_userSettingFilePath;
std::string CAppDir::m_appExportLogFilePath;
std::string CAppDir::m_ucConfigureFilePath;

std::string CAppDir::GetProductCode() { return kProductCode; }

const std::string& CAppDir::GetAppPath()
{
    return Cached(m_appPath, [] {
        std::string executable = VelmoraBased::velmora_get_executable_path();
        std::string folder = executable.empty() ? "" : VelmoraBased::velmora_extract_file_path(executable.c_str());
        return VelmoraBased::velmora_include_path_backslash(folder.c_str());
    });
}

const std::string& CAppDir::GetAppLogPath()
{
    return Cached(m_appLogPath, [] { return AppFolder("log", m_appLogFolder); });
}

int CAppDir::GetAppLogFolder()
{
    // The lock spans both filling the path and reading the descriptor, since AppFolder writes
    // m_appLogFolder inside the compute.
    std::lock_guard<std::recursive_mutex> hold(CacheLock());
    GetAppLogPath();
    return m_appLogFolder;
}

const std::string& CAppDir::GetAppTmpPath()
{
    return Cached(m_appTmpPath, [] { return AppFolder("tmp", m_appTmpFolder); });
}

int CAppDir::GetAppTmpFolder()
{
    std::lock_guard<std::recursive_mutex> hold(CacheLock());
    GetAppTmpPath();
    return m_appTmpFolder;
}

const std::string& CAppDir::GetAppUILogFileName()
{
    return Cached(m_appUILogFileName, [] { return std::string(kProductCode) + "_UI.log"; });
}

const std::string& CAppDir::GetAppConfigureFilePath()
{
    return Cached(m_appConfigureFilePath, [] { return GetAppPath() + "appconfig.en_US.xml"; });
}

const std::string& CAppDir::GetUserSettingFilePath()
{
    return Cached(m_userSettingFilePath, [] {
        const std::string& log = GetAppLogPath();
        // Empty while the log folder is, so this path is retried rather than kept without a
        // folder.
        return log.empty() ? std::string() : log + kProductCode + "_user_setting.ini";
    });
}

const std::string& CAppDir::GetAppExportLogFilePath()
{
    return Cached(m_appExportLogFilePath, [] {
        const std::string& log = GetAppLogPath();
        return log.empty() ? std::string() : log + kProductCode + ".zip";
    });
}

const std::string& CAppDir::GetUCConfigureFilePath()
{
    return Cached(m_ucConfigureFilePath, [] {
        std::string path = GetAppPath() + "ucs_config.ini";
        // Once the file is found, the path is kept even if the file is later removed.
        return VelmoraBased::velmora_file_exists(path.c_str()) ? path : std::string();
    });
}
