/*
 * Implements the process-wide telemetry object on top of a binding to a loaded library (m_xlo).
 * Init loads and configures that library and creates a client handle; until that client exists,
 * every record write does nothing. Each record goes through WriteRecord, which creates, fills,
 * commits and frees a library record under m_lpLock. Analytics properties collect per thread in
 * m_builder. SensorAddEvent moves them into m_queue, which is written only while the commit switch
 * is on. Free logs the close and releases the client. Crash reports attach the log files and send
 * a pSoftCrash event. Most entry points swallow exceptions through Guarded.
 */
#include "CQuillon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

#include "CBoolProperty.h"
#include "CFloatProperty.h"
#include "CIntProperty.h"
#include "CListProperty.h"
#include "CStringProperty.h"
#include "CrashReportText.h"
#include "VelmoraBasedFile.h"
#include "hardware_info.h"
#include "platform_info.h"

namespace quillon {

namespace {

using VelmoraBased::CXVelmoraMutexAutoLock;

constexpr char kFirstStartMarker[] = "bFirstStart.dat";
// Levels 1 and 2 make LogError2 attach every log file to the record; level 4 attaches none.
constexpr int kLevelFatal = 1;
constexpr int kLevelError = 2;
constexpr int kLevelInfo = 4;

// Every operation stops exceptions at the object's edge.
template <class Body>
void Guarded(Body body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

// A signed 32-bit draw from the system's random device, widened.
long TrackId()
{
    std::random_device device("/dev/urandom");
    // The cast to int32_t before widening keeps the sign: a draw of 0xFFFFFFFF becomes -1, not
    // 4294967295.
    return static_cast<long>(static_cast<int32_t>(device()));
}

// Null and "" both count as no text.
bool HasText(const char* text) { return text != nullptr && *text != '\0'; }

// True unless a file stands at the marker's name in the log folder ("/"-
// ended); a folder there is no marker. The program may run as root: the
// marker is made relative to the folder's descriptor (a link in the folder's
// place is not followed), only ever created new, never through a link, and
// whatever stands at the name, a link included, is the answer.
bool MakeFirstStartMarker(const std::string& logFolder)
{
    std::string folderPath = logFolder;
    while (folderPath.size() > 1 && folderPath.back() == '/') folderPath.pop_back();
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder that cannot be opened counts as a first start.
    if (folder < 0) return true;
    bool first = true;
    // O_EXCL makes creation fail with EEXIST whenever anything already has the name, a dangling
    // link included.
    const int fd = openat(folder, kFirstStartMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    } else if (errno == EEXIST) {
        struct stat info {};
        first = fstatat(folder, kFirstStartMarker, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    close(folder);
    return first;
}

// Regular files only: a link named like a log file would attach whatever it
// points to, root's own files included.
bool IsPlainFile(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Only stores the binding and the settings source; nothing is loaded until Init.
CQuillon::CQuillon(CXloBinding& xlo, SettingsSource settings) : m_xlo(xlo), m_settingsSource(std::move(settings)) {}

CQuillon::~CQuillon()
{
    Guarded([this] {
        // Free runs first so that the close records go out while the client exists; after that,
        // any pending events are dropped.
        Free();
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        m_builder.Clear();
        m_queue.clear();
    });
}

CQuillon* CQuillon::Instance()
{
    // Built once on the first call. If construction throws, null is stored and every later call
    // answers null.
    static const std::unique_ptr<CQuillon> instance = []() -> std::unique_ptr<CQuillon> {
        try {
            return std::make_unique<CQuillon>(ProcessXloBinding(), ReadQuillonSettingsBesideExecutable);
        } catch (...) {
            return nullptr;
        }
    }();
    return instance.get();
}

void CQuillon::CrashReportCallback(void* /*value*/, const char* path)
{
    Guarded([path] {
        CQuillon* quillon = Instance();
        if (quillon == nullptr) return;
        // Order: the report is sent, then the user's callback gets the original pointer, which may
        // be null, and then the client is freed.
        quillon->SendCrashReport(path != nullptr ? path : "");
        void (*callback)(const char*) = quillon->m_crashCallback.load();
        if (callback != nullptr) callback(path);
        // Once the client is freed, a later Free or the destructor finds no client and returns at
        // once.
        quillon->Free();
    });
}

void CQuillon::Init(const tagQuillonInit& init)
{
    Guarded([&] {
        bool created = false;
        {
            CXVelmoraMutexAutoLock guard(&m_lpLock);
            // A second Init while a client exists does nothing; this return leaves only the
            // lambda.
            if (m_client != nullptr) return;
            m_enable = init.enable;
            if (init.applicationId != nullptr) m_applicationId = init.applicationId;
            // No folder stays no folder: the marker never lands in "/".
            m_logFolder =
                HasText(init.logFolder) ? VelmoraBased::velmora_include_path_backslash(init.logFolder) : std::string();
            m_xlo.Load(init.libraryName);
            // With an unbound library m_client stays null, so every later write is a no-op.
            if (m_xlo.IsBound()) Configure(init);
            created = m_client != nullptr;
        }
        // The first-start event and the open log run outside the lock block, and only when a
        // client was created by this call and sending is enabled.
        if (!created || !m_enable) return;
        CollectFirstStartApp();
        const std::string ethernet = hardware_info::get_mac_address();
        LogError(kLevelInfo, "0002", "0001", "software open", ethernet.c_str());
    });
}

void CQuillon::Configure(const tagQuillonInit& init)
{
    // Without a source the defaults apply, which leaves both keys empty.
    m_settings = m_settingsSource ? m_settingsSource() : tagQuillonSettings();
    m_xlo.SetMidVersion(init.midVersion);
    m_xlo.SetApplyKey(init.applicationId, init.applicationKey);
    m_xlo.SetHostInfo(init.host, init.port);
    m_xlo.SetSensorHostInfo(init.sensorHost, init.sensorPort);
    m_xlo.SetSensorUrl(init.sensorPath);
    m_xlo.SetNetProtocol(init.https ? "HTTPS" : "HTTP");
    if (init.sandbox) m_xlo.EnableSandbox();
    m_xlo.SetURLVersion(init.urlVersion);
    m_xlo.SetAppInfo("mac_app", nullptr, nullptr);
    // Unset keys stay unset: the library then refuses to seal anything.
    if (!m_settings.serverPublicKey.empty()) m_xlo.SetPubCertificate(m_settings.serverPublicKey.c_str());
    if (!m_settings.clientPrivateKey.empty()) m_xlo.SetPriCcertificate(m_settings.clientPrivateKey.c_str());
    __xloHandle* client = nullptr;
    // The handle is kept only when Create answers 0.
    if (m_xlo.Create(&client) == 0) m_client = client;
}

void CQuillon::CollectFirstStartApp()
{
    m_firstStart = false;
    // Without a log folder, m_firstStart stays false.
    if (!m_logFolder.empty()) m_firstStart = MakeFirstStartMarker(m_logFolder);
    ClearProperty();
    // ClearProperty first, so the flag opens a fresh event on this thread.
    insertBool("if_pc_first_start", m_firstStart);
    SensorAddEvent("pSoftStart");
}

void CQuillon::Free()
{
    Guarded([this] {
        bool enabled = false;
        {
            CXVelmoraMutexAutoLock guard(&m_lpLock);
            // With no client there is nothing to close.
            if (m_client == nullptr) return;
            enabled = m_enable;
        }
        // The close log and the pSoftClose event are sent before the client is released; after
        // that, WriteRecord would drop them.
        if (enabled) {
            LogError(kLevelInfo, "0002", "0002", "software close", nullptr);
            ClearProperty();
            SensorAddEvent("pSoftClose");
        }
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        m_xlo.Free(m_client);
        m_client = nullptr;
    });
}

std::vector<std::string> CQuillon::GetAllLogFiles() const
{
    std::vector<std::string> files;
    if (m_logFolder.empty()) return files;
    VelmoraBased::velmora_find_data* find = VelmoraBased::velmora_find_first(m_logFolder.c_str(), "*.log");
    // The first entry is read before velmora_find_next is called; a null handle means no entries.
    for (bool more = find != nullptr; more; more = VelmoraBased::velmora_find_next(find)) {
        const std::string path = VelmoraBased::velmora_find_get_path(find);
        if (IsPlainFile(path)) files.push_back(path);
    }
    if (find != nullptr) VelmoraBased::velmora_find_close(find);
    return files;
}

void CQuillon::WriteRecord(__xloCltType type, const std::function<void(__xloCLTHandle*)>& fill)
{
    CXVelmoraMutexAutoLock guard(&m_lpLock);
    if (m_client == nullptr) return;
    __xloCLTHandle* record = nullptr;
    // A failed create or a null record drops the record silently.
    if (m_xlo.CLTCreate(m_client, type, &record) != 0 || record == nullptr) return;
    fill(record);
    // Commit always comes before free, so fill must not keep the record handle.
    m_xlo.CLTCommit(record);
    m_xlo.CLTFree(record);
}

void CQuillon::WriteText(__xloCLTHandle* record, __xloCltParamType key, const char* text) const
{
    if (HasText(text)) m_xlo.CLTWriteData(record, key, text, static_cast<int>(std::strlen(text)));
}

void CQuillon::WriteLogRecord(int level, const char* category, const char* code, const char* data, const char* extra,
                              const std::vector<std::string>& files)
{
    WriteRecord(XLO_CLT_LOG, [&](__xloCLTHandle* record) {
        m_xlo.CLTWriteInt(record, XLO_LOG_LEVEL, level);
        WriteText(record, XLO_LOG_CATEGORY_CODE, category);
        WriteText(record, XLO_LOG_CODE, code);
        WriteText(record, XLO_LOG_DATA, data);
        WriteText(record, XLO_LOG_EXTEND_DATA, extra);
        for (const std::string& file : files) WriteText(record, XLO_LOG_ATTACHMENT, file.c_str());
    });
}

void CQuillon::LogError(int level, const char* category, const char* code, const char* data, const char* extra)
{
    LogError2(level, category, code, nullptr, data, extra);
}

void CQuillon::LogError2(int level, const char* category, const char* code, const char* file, const char* data,
                         const char* extra)
{
    Guarded([&] {
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        std::vector<std::string> files;
        // For example, level 2 with file "a.dmp" attaches every plain *.log file and then "a.dmp";
        // level 4 with no file attaches nothing.
        if (level == kLevelFatal || level == kLevelError) files = GetAllLogFiles();
        if (HasText(file)) files.push_back(file);
        WriteLogRecord(level, category, code, data, extra, files);
    });
}

void CQuillon::LogOperateInfo(const char* page, const char* event, const char* message)
{
    Guarded([&] {
        WriteRecord(XLO_CLT_OPERATE, [&](__xloCLTHandle* record) {
            WriteText(record, XLO_OPERATE_PAGE_CODE, page);
            WriteText(record, XLO_OPERATE_EVENT_CODE, event);
            WriteText(record, XLO_OPERATE_MESSAGE, message);
        });
    });
}

void CQuillon::LogInstall(int kind, const char* version, const char* url)
{
    Guarded([&] {
        WriteRecord(XLO_CLT_INSTALL, [&](__xloCLTHandle* record) {
            m_xlo.CLTWriteInt(record, XLO_INSTALL_KIND, kind);
            WriteText(record, XLO_INSTALL_VERSION, version);
            WriteText(record, XLO_INSTALL_PAGE_URL, url);
        });
    });
}

void CQuillon::LogDeviceInfo(void* /*device*/) {}

void CQuillon::OpenUrl(const wchar_t* /*url*/, const char* /*first*/, const char* /*second*/) {}

void CQuillon::ClearProperty()
{
    Guarded([this] { m_builder.Begin(); });
}

void CQuillon::AddProperty(const char* key, const std::function<std::unique_ptr<IProperty>()>& make)
{
    // A null key drops the property; a null key is checked before make is called.
    if (key == nullptr) return;
    Guarded([&] { m_builder.Add(make()); });
}

void CQuillon::insertInt(const char* key, int value)
{
    AddProperty(key, [&] { return std::make_unique<CIntProperty>(key, value); });
}

void CQuillon::insertFloat(const char* key, float value)
{
    AddProperty(key, [&] { return std::make_unique<CFloatProperty>(key, value); });
}

void CQuillon::insertBool(const char* key, bool value)
{
    AddProperty(key, [&] { return std::make_unique<CBoolProperty>(key, value); });
}

void CQuillon::insertStr(const char* key, const char* value)
{
    // Only a null value is skipped; "" is still stored.
    if (value == nullptr) return;
    AddProperty(key, [&] { return std::make_unique<CStringProperty>(key, value); });
}

void CQuillon::insertList(const char* key, char* packed, int* lengths, int count)
{
    AddProperty(key, [&] { return std::make_unique<CListProperty>(key, packed, lengths, count); });
}

void CQuillon::SensorAddEvent(const char* name)
{
    Guarded([&] {
        // Taken before the lock. With a null name the taken properties are discarded, so they
        // never leak into the next event.
        PropertyList properties = m_builder.Take();
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        if (name != nullptr) m_queue.push_back(tagQueuedEvent{name, std::move(properties)});
        // A commit is tried after each add; while the switch is off, the queue only grows.
        CommitSensorEvent();
    });
}

void CQuillon::CommitSensorEvent()
{
    if (!m_commit || m_client == nullptr) return;
    std::vector<tagQueuedEvent> queue = std::move(m_queue);
    // The move hands the events to the loop, and clear leaves m_queue certainly empty.
    m_queue.clear();
    for (const tagQueuedEvent& event : queue) {
        // The last name written here is what SendCrashReport reports as crash_source.
        m_currentEventName = event.name;
        WriteEvent(event);
    }
}

void CQuillon::WriteEvent(const tagQueuedEvent& event)
{
    WriteRecord(XLO_CLT_SENSOR, [&](__xloCLTHandle* record) {
        // Each event gets a new random track id.
        m_xlo.CLTSensorWriteEvent(record, event.name.c_str(), TrackId());
        for (const std::unique_ptr<IProperty>& property : event.properties) WriteProperty(record, *property);
    });
}

void CQuillon::WriteProperty(__xloCLTHandle* record, const IProperty& property) const
{
    const std::string key = property.GetKey();
    // The type tag decides the cast; unknown tags write nothing.
    switch (property.GetType()) {
    case kIntProperty:
        m_xlo.CLTSensorWriteInt(record, key.c_str(), static_cast<const CIntProperty&>(property).GetValue());
        break;
    case kFloatProperty:
        m_xlo.CLTSensorWriteFloat(record, key.c_str(), static_cast<const CFloatProperty&>(property).GetValue());
        break;
    case kBoolProperty:
        m_xlo.CLTSensorWriteBool(record, key.c_str(), static_cast<const CBoolProperty&>(property).GetValue());
        break;
    case kStringProperty:
        m_xlo.CLTSensorWriteString(record, key.c_str(),
                                   static_cast<const CStringProperty&>(property).GetValue().c_str());
        break;
    case kListProperty: {
        const CListProperty& list = static_cast<const CListProperty&>(property);
        const std::vector<int>& lengths = list.GetLengths();
        m_xlo.CLTSensorWriteList(record, key.c_str(), list.GetPacked().c_str(),
                                 lengths.empty() ? nullptr : lengths.data(), static_cast<int>(lengths.size()));
        break;
    }
    default: break;
    }
}

void CQuillon::SetEnableCommit(bool on)
{
    Guarded([&] {
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        m_commit = on;
        // Switching on flushes the queued events at once; switching off only holds new ones.
        if (on) CommitSensorEvent();
    });
}

void CQuillon::SetSensorDistanctId(const char* id)
{
    // Passed straight to the library, without m_lpLock.
    if (id != nullptr) m_xlo.SetSensorDistinctID(id);
}

void CQuillon::SetSensorProperty(const char* name, const char* value)
{
    if (name != nullptr && value != nullptr) m_xlo.SetSensorProperty(name, value);
}

void CQuillon::BindSensorDistanctId(const char* originalId, const char* newId)
{
    if (originalId != nullptr && newId != nullptr) m_xlo.BindDistinctID(originalId, newId);
}

void* CQuillon::BuildHttpData(const char* path, const void* body, int length, int& outLength, const char* file,
                              const char* host, const char* urlVersion)
{
    void* result = nullptr;
    // Invalid input returns null and leaves outLength untouched.
    if (path == nullptr || body == nullptr || length <= 0) return result;
    Guarded([&] {
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        int resultLength = 0;
        // The binding takes host and urlVersion before file, unlike this method's parameter order.
        result = m_xlo.BuildHttpData(path, body, length, &resultLength, host, urlVersion, file);
        // outLength is written only when the library call returned without throwing.
        outLength = resultLength;
    });
    return result;
}

void* CQuillon::DecryptData(const void* data, int length, int& outLength)
{
    void* result = nullptr;
    if (data == nullptr || length <= 0) return result;
    Guarded([&] {
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        int resultLength = 0;
        result = m_xlo.DecryptData(data, length, &resultLength);
        outLength = resultLength;
    });
    return result;
}

const char* CQuillon::GetMid() { return m_xlo.Mid(); }

void CQuillon::FreeData(void* buffer)
{
    if (buffer != nullptr) m_xlo.DataFree(buffer);
}

// Stored atomically; CrashReportCallback loads it when a crash is reported.
void CQuillon::SetCrashReportCallback(void (*callback)(const char* path)) { m_crashCallback = callback; }

void CQuillon::SendCrashStackFile(const char* path)
{
    if (path == nullptr) return;
    Guarded([&] { SendCrashReport(path); });
}

void CQuillon::SendCrashReport(const std::string& path)
{
    std::string address;
    std::string source;
    {
        CXVelmoraMutexAutoLock guard(&m_lpLock);
        std::vector<std::string> files = GetAllLogFiles();
        // The crash file comes after the log files.
        files.push_back(path);
        const std::string stamp = platform_info::get_time_stmp();
        m_xlo.SetDumpTimeStmp(stamp.c_str());
        const char* mid = GetMid();
        // For example, app "42", 5 March 2026, mid "m" and stamp "1700000000000" give
        // "/local/mntdir/sdk/42/202635/m/1700000000000.zip"; a null mid becomes "".
        const std::string archive = CrashArchivePath(m_applicationId, TodayLocal(), mid != nullptr ? mid : "", stamp);
        // This is "" when no console host is set.
        address = CrashConsoleAddress(m_settings.consoleHost, m_applicationId, archive);
        WriteLogRecord(kLevelFatal, "0001", "0001", nullptr, nullptr, files);
        source = m_currentEventName;
    }
    // Sent after the lock block closes. SendEvent calls ClearProperty, so anything this thread had
    // collected is dropped.
    SendEvent("pSoftCrash", {{"crash_source", source}, {"crash_log_path", address}});
}

void CQuillon::SendEvent(const char* name, const std::vector<std::pair<const char*, std::string>>& texts)
{
    ClearProperty();
    // Empty values are still inserted, because insertStr skips only null.
    for (const auto& text : texts) insertStr(text.first, text.second.c_str());
    SensorAddEvent(name);
}

// Reports the value set by CollectFirstStartApp during Init.
bool CQuillon::IsFirstStart() { return m_firstStart; }

}  // namespace quillon
