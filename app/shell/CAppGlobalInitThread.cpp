#include "CAppGlobalInitThread.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>
#include <vector>

#include "CAppDir.h"
#include "CAppServerGlobalSetting.h"
#include "CAppSetting.h"
#include "CAppSingle.h"
#include "CUserSetting.h"
#include "EngineSetupCalls.h"
#include "IQuillon.h"
#include "KvqMgrEx.h"
#include "Log4z.h"
#include "QuillonSettings.h"
#include "VelmoraBasedSystem.h"
#include "vessgrid/vessgrid.h"

namespace {

// The single-instance hook's identifier; the hook itself does nothing.
const wchar_t kInstanceId[] = L"{6F1C2B7E-3D45-4A8B-9E0F-1A2B3C4D5E6F}";
constexpr auto kFeatureSwitchWait = std::chrono::seconds(5);
constexpr auto kFeatureSwitchPoll = std::chrono::milliseconds(10);
const char kRecoveryLogPrefix[] = "tolvarec_Recovery";

// Telemetry settings of the log server.
constexpr int kSupportPort = 443;
const char kUrlVersion[] = "/v1.1";
constexpr int kMidVersion = 1;
const char kTelemetryLibrary[] = "xlo.so";
constexpr int kAnalyticsPort = 8106;
const char kAnalyticsPath[] = "/sa?project=production";

CAppGlobalInitThread::ShutdownObserver& ShutdownObserverSlot()
{
    static CAppGlobalInitThread::ShutdownObserver observer;
    return observer;
}

struct tagShutdownStep {
    const char* name;
    void (*run)();
};

// The feature switches may still post through the log server and read the
// configuration, so they go first; the logs go last.
const tagShutdownStep kShutdownSteps[] = {
    {"CAppServerGlobalSetting::Uninitialize", &CAppServerGlobalSetting::Uninitialize},
    {"CAppSetting::ReleaseAppSetting", &CAppSetting::ReleaseAppSetting},
    {"CUserSetting::ReleaseUserSetting", &CUserSetting::ReleaseUserSetting},
    {"ReleaseQuillon", &ReleaseQuillon},
    {"KVQGlobalUninit", &KVQGlobalUninit},
    {"Log4zEnd", &Log4zEnd},
    {"CAppSingle::StopApp", &CAppSingle::StopApp},
};

constexpr int kMaxRecoveryLogNames = 100;

struct tagLogEntry {
    std::string name;
    struct timespec modified;
};

bool EndsWithLogCaseless(const std::string& name)
{
    static const char kExtension[] = ".log";
    const size_t length = sizeof(kExtension) - 1;
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, kExtension) == 0;
}

// The regular files of the folder whose names begin with the recovery log's
// prefix (case-sensitive) and end in ".log" (in any case), newest first; the
// same time goes by name. A link or folder named like a log is not ours to
// delete.
std::vector<tagLogEntry> RecoveryLogs(int folder)
{
    std::vector<tagLogEntry> logs;
    // A descriptor of its own: reading the listing moves its position.
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return logs;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return logs;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.compare(0, sizeof(kRecoveryLogPrefix) - 1, kRecoveryLogPrefix) != 0 || !EndsWithLogCaseless(name))
            continue;
        struct stat info {};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        logs.push_back({name, info.st_mtim});
    }
    closedir(entries);
    std::sort(logs.begin(), logs.end(), [](const tagLogEntry& a, const tagLogEntry& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec > b.modified.tv_nsec;
        return a.name < b.name;
    });
    return logs;
}

// A log kept from an earlier start, made when logs were left readable by
// everyone, is read and written by its owner alone from now on.
void MakePrivate(int folder, const std::string& name)
{
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) != 0) {
        const int refused = fchmod(fd, info.st_mode & 0700);
        (void)refused;  // the log stays as it was
    }
    close(fd);
}

const char* OsName(int kind)
{
    static const char* const kNames[] = {"xp", "vista", "win7", "win7", "win8", "win10", "unknown", "macos"};
    return kind >= 0 && kind < static_cast<int>(std::size(kNames)) ? kNames[kind] : "unknown";
}

}  // namespace

CAppGlobalInitThread::CAppGlobalInitThread(QObject* parent) : QThread(parent) {}

void CAppGlobalInitThread::run()
{
    try {
        LoadZLib();
        CAppSingle::StartApp(kInstanceId);
        SetTextCodec();
        LoadProductConfigure();
        LoadUserSettingConfigure();
        CreateAppLog();
        CreateAppRecoveryLog();
        CreateQuillon();
        CAppServerGlobalSetting::Initialize();
        WaitForFeatureSwitches(
            [] {
                CAppServerGlobalSetting* switches = CAppServerGlobalSetting::GetInstance();
                return switches == nullptr || switches->NetwrokQueryIsComplete();
            },
            kFeatureSwitchWait);
    } catch (...) {
        // The splash closes as usual; what was made so far stays.
    }
}

void CAppGlobalInitThread::Uninitialize()
{
    for (const tagShutdownStep& step : kShutdownSteps) {
        step.run();
        if (ShutdownObserverSlot()) ShutdownObserverSlot()(step.name);
    }
}

void CAppGlobalInitThread::SetShutdownObserver(ShutdownObserver observer)
{
    ShutdownObserverSlot() = std::move(observer);
}

bool CAppGlobalInitThread::WaitForFeatureSwitches(const std::function<bool()>& isComplete,
                                                  std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (isComplete()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(kFeatureSwitchPoll);
    }
}

void CAppGlobalInitThread::LoadZLib() { EngineLink::LoadSystemZlib(); }

void CAppGlobalInitThread::SetTextCodec() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }

void CAppGlobalInitThread::LoadProductConfigure() { CAppSetting::CreateAppSetting(); }

void CAppGlobalInitThread::LoadUserSettingConfigure() { CUserSetting::CreateUserSetting(); }

void CAppGlobalInitThread::CreateAppLog()
{
    Log4zBegin(CAppDir::GetAppLogPath().c_str(), CAppDir::GetAppUILogFileName().c_str(), 0);
    Log4zFormat(kLog4zInfo, "-----------------OsName=%s, OsBit=%d-----------------",
                OsName(VelmoraBased::velmora_os_type()), VelmoraBased::velmora_os_is64bit() ? 64 : 32);
}

void CAppGlobalInitThread::CreateAppRecoveryLog()
{
    const std::string& path = CAppDir::GetAppLogPath();
    const int folder = CAppDir::GetAppLogFolder();
    if (path.empty() || folder < 0) return;  // no log folder: the logger stays closed
    CreateAppRecoveryLog(folder, path, QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss").toStdString());
}

std::string CAppGlobalInitThread::CreateAppRecoveryLog(int logFolder, const std::string& logFolderPath,
                                                       const std::string& stamp)
{
    std::vector<tagLogEntry> logs = RecoveryLogs(logFolder);
    for (size_t i = 1; i < logs.size(); ++i) unlinkat(logFolder, logs[i].name.c_str(), 0);
    if (!logs.empty()) MakePrivate(logFolder, logs.front().name);
    for (int n = 1; n <= kMaxRecoveryLogNames; ++n) {
        const std::string name = std::string(kRecoveryLogPrefix) + "-[" + stamp + "]" +
                                 (n == 1 ? std::string() : "-" + std::to_string(n)) + ".log";
        // Always a new file: whatever stands at the name (a link, a named
        // pipe, a log of the same second) is passed over for the next name.
        const int fd = openat(logFolder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::string();
        }
        ITarskLogger* logger = GetTarskLogger();
        if (logger == nullptr) {
            close(fd);
        } else {
            logger->OpenDescriptor(fd);
            logger->SetLevel(0, 1);
        }
        return logFolderPath + name;
    }
    return std::string();
}

void CAppGlobalInitThread::CreateQuillon()
{
    // The id and key stay out of the code and out of every log.
    const quillon::tagQuillonSettings keys = quillon::ReadQuillonSettingsBesideExecutable();
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    const std::string supportHost = setting != nullptr ? setting->m_supportHost : std::string();
    const std::string analyticsHost = setting != nullptr ? setting->m_analyticsHost : std::string();
    // Without an id and key the log server runs, but sends no start and close telemetry.
    const bool telemetry = !keys.applicationId.empty() && !keys.applicationKey.empty();
    InitQuillon(CAppDir::GetAppLogPath().c_str(), keys.applicationId.c_str(), keys.applicationKey.c_str(),
                supportHost.c_str(), kSupportPort, true, kUrlVersion, kMidVersion, false, kTelemetryLibrary,
                analyticsHost.c_str(), kAnalyticsPort, kAnalyticsPath, telemetry);
    IQuillon* quillon = GetQuillon();
    const char* mid = quillon != nullptr ? quillon->GetMid() : nullptr;
    Log4zFormat(kLog4zInfo, "[CAppInitialize][Initialize] MID=%s", mid != nullptr ? mid : "null");
}
