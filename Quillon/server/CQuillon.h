// The process's log server: configures the telemetry library it loads, seals
// requests, opens replies, and sends log, operation, install and crash
// records and analytics events. Without the library it answers "no
// telemetry" everywhere.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CEventBuilder.h"
#include "CXloBinding.h"
#include "IQuillon.h"
#include "QuillonSettings.h"
#include "XVelmoraMutex.h"

namespace quillon {

// Arguments for Init, made only of borrowed C strings and plain values, so each text pointer must
// stay valid while Init reads it; every text field starts null, both ports start at 0, and https
// and enable start true.
struct tagQuillonInit {
    const char* logFolder = nullptr;
    const char* applicationId = nullptr;
    const char* applicationKey = nullptr;
    const char* host = nullptr;
    const char* sensorHost = nullptr;
    int port = 0;
    int sensorPort = 0;
    const char* sensorPath = nullptr;
    bool https = true;
    const char* urlVersion = nullptr;
    int midVersion = 0;
    bool sandbox = false;
    const char* libraryName = nullptr;
    bool enable = true;
};

// Copying is deleted, so the raw client pointer m_client, the queued events and the mutex belong
// to exactly one object.
class CQuillon : public IQuillon {
public:
    using SettingsSource = std::function<tagQuillonSettings()>;

    // The binding is held by reference in m_xlo, so it must outlive this object; settings is a
    // callable yielding a tagQuillonSettings and is kept in m_settingsSource.
    CQuillon(CXloBinding& xlo, SettingsSource settings);
    ~CQuillon();
    CQuillon(const CQuillon&) = delete;
    CQuillon& operator=(const CQuillon&) = delete;

    // The process's object; null when it could not be built.
    static CQuillon* Instance();
    // The telemetry library's crash hook: sends the crash report of path,
    // tells the stored callback and releases the client.
    static void CrashReportCallback(void* value, const char* path);

    void Init(const tagQuillonInit& init);
    // Sends the close telemetry and frees the client.
    void Free();

    void LogError(int level, const char* category, const char* code, const char* data, const char* extra) override;
    void SensorAddEvent(const char* name) override;
    void ClearProperty() override;
    void insertInt(const char* key, int value) override;
    void insertFloat(const char* key, float value) override;
    void insertBool(const char* key, bool value) override;
    void insertStr(const char* key, const char* value) override;
    void insertList(const char* key, char* packed, int* lengths, int count) override;
    void LogError2(int level, const char* category, const char* code, const char* file, const char* data,
                   const char* extra) override;
    void LogOperateInfo(const char* page, const char* event, const char* message) override;
    void LogInstall(int kind, const char* version, const char* url) override;
    void LogDeviceInfo(void* device) override;
    void OpenUrl(const wchar_t* url, const char* first, const char* second) override;
    // Returns a buffer and reports its byte count through outLength, as DecryptData does for its
    // result.
    void* BuildHttpData(const char* path, const void* body, int length, int& outLength, const char* file,
                        const char* host, const char* urlVersion) override;
    void* DecryptData(const void* data, int length, int& outLength) override;
    const char* GetMid() override;
    void FreeData(void* buffer) override;
    void SetEnableCommit(bool on) override;
    void SetSensorDistanctId(const char* id) override;
    void SetSensorProperty(const char* name, const char* value) override;
    void SetCrashReportCallback(void (*callback)(const char* path)) override;
    void SendCrashStackFile(const char* path) override;
    bool IsFirstStart() override;
    void BindSensorDistanctId(const char* originalId, const char* newId) override;

private:
    // One analytics event held by value in m_queue: its name together with the properties gathered
    // for it.
    struct tagQueuedEvent {
        std::string name;
        PropertyList properties;
    };

    void Configure(const tagQuillonInit& init);
    void CollectFirstStartApp();
    std::vector<std::string> GetAllLogFiles() const;
    void WriteLogRecord(int level, const char* category, const char* code, const char* data, const char* extra,
                        const std::vector<std::string>& files);
    void WriteRecord(__xloCltType type, const std::function<void(__xloCLTHandle*)>& fill);
    void WriteText(__xloCLTHandle* record, __xloCltParamType key, const char* text) const;
    void CommitSensorEvent();
    void WriteEvent(const tagQueuedEvent& event);
    void WriteProperty(__xloCLTHandle* record, const IProperty& property) const;
    void AddProperty(const char* key, const std::function<std::unique_ptr<IProperty>()>& make);
    void SendCrashReport(const std::string& path);
    // Each entry pairs a key, kept as a borrowed C string, with an owned text value.
    void SendEvent(const char* name, const std::vector<std::pair<const char*, std::string>>& texts);

    CXloBinding& m_xlo;
    SettingsSource m_settingsSource;
    // A tagQuillonSettings value of its own, distinct from m_settingsSource, which only produces
    // one when it is called.
    tagQuillonSettings m_settings;
    VelmoraBased::CXVelmoraMutex m_lpLock;
    // Null until a client exists; the default member initializer covers construction.
    __xloHandle* m_client = nullptr;
    bool m_enable = true;
    bool m_commit = true;
    // Atomic, so the function pointer can be stored and read from different threads without
    // holding m_lpLock; it starts null.
    std::atomic<void (*)(const char*)> m_crashCallback{nullptr};
    std::string m_applicationId;
    std::string m_logFolder;
    std::string m_currentEventName;
    CEventBuilder m_builder;
    // Holds whole events by value, so each queued name and property list stays valid after the
    // caller's strings are gone.
    std::vector<tagQueuedEvent> m_queue;
    // Atomic like m_crashCallback and false at construction, so IsFirstStart can read it without
    // the lock.
    std::atomic<bool> m_firstStart{false};
};

}  // namespace quillon
