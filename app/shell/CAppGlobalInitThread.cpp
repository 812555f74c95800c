#include "CAppGlobalInitThread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextCodec>

#include <thread>
#include <utility>

#include "CAppDir.h"
#include "CAppServerGlobalSetting.h"
#include "CAppSetting.h"
#include "CAppSingle.h"
#include "CUserSetting.h"
#include "IQuillon.h"
#include "KvqMgrEx.h"
#include "Log4z.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "QuillonSettings.h"
#include "VelmoraBasedSystem.h"
#include "vessgrid/vessgrid.h"

namespace {

// The single-instance hook's identifier; the hook itself does nothing.
const wchar_t kInstanceId[] = L"{6F1C2B7E-3D45-4A8B-9E0F-1A2B3C4D5E6F}";
constexpr int kLogLevelInfo = 2;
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

void CAppGlobalInitThread::LoadZLib()
{
    // The system's own zlib by its soname, never a copy from the program's
    // folder: the program runs as root.
    NORV::InitCompressZLib(NORV::kZlibSoname);
}

void CAppGlobalInitThread::SetTextCodec()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void CAppGlobalInitThread::LoadProductConfigure()
{
    CAppSetting::CreateAppSetting();
}

void CAppGlobalInitThread::LoadUserSettingConfigure()
{
    CUserSetting::CreateUserSetting();
}

void CAppGlobalInitThread::CreateAppLog()
{
    Log4zBegin(CAppDir::GetAppLogPath().c_str(), CAppDir::GetAppUILogFileName().c_str(), 0);
    Log4zFormat(kLogLevelInfo, "-----------------OsName=%s, OsBit=%d-----------------",
                OsName(VelmoraBased::velmora_os_type()), VelmoraBased::velmora_os_is64bit() ? 64 : 32);
}

void CAppGlobalInitThread::CreateAppRecoveryLog()
{
    const std::string& folder = CAppDir::GetAppLogPath();
    if (folder.empty()) return;  // no log folder: the logger stays closed
    CreateAppRecoveryLog(folder, QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss").toStdString());
}

std::string CAppGlobalInitThread::CreateAppRecoveryLog(const std::string& logFolder, const std::string& stamp)
{
    const QDir folder(QString::fromStdString(logFolder));
    // Regular files only: a link or folder named like a log is not ours to delete.
    const QFileInfoList logs =
        folder.entryInfoList({"*.log"}, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Time);
    bool newestKept = false;
    for (const QFileInfo& log : logs) {
        if (!log.fileName().startsWith(kRecoveryLogPrefix, Qt::CaseSensitive)) continue;
        if (newestKept) QFile::remove(log.absoluteFilePath());
        newestKept = true;
    }
    const std::string path = logFolder + kRecoveryLogPrefix + "-[" + stamp + "].log";
    ITarskLogger* logger = GetTarskLogger();
    if (logger != nullptr) {
        logger->Open(path.c_str(), 0);
        logger->SetLevel(0, 1);
    }
    return path;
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
    Log4zFormat(kLogLevelInfo, "[CAppInitialize][Initialize] MID=%s", mid != nullptr ? mid : "null");
}
