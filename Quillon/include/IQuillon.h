// The log server libQuillon: one process-wide object that seals requests,
// opens sealed replies, tells the machine identifier and sends the
// application's telemetry through the telemetry library, when that library
// is installed beside the program. Without it every call answers "no
// telemetry": null, false or nothing.
#pragma once

#include <wchar.h>

class IQuillon {
public:
    virtual void LogError(int level, const char* category, const char* code, const char* data, const char* extra) = 0;
    // Files the calling thread's event under name (null drops it) and sends
    // what is queued while the commit switch is on.
    virtual void SensorAddEvent(const char* name) = 0;
    // Begins an event of the calling thread.
    virtual void ClearProperty() = 0;
    virtual void insertInt(const char* key, int value) = 0;
    virtual void insertFloat(const char* key, float value) = 0;
    virtual void insertBool(const char* key, bool value) = 0;
    virtual void insertStr(const char* key, const char* value) = 0;
    // count item lengths (at most 500 kept) of the texts packed one after another.
    virtual void insertList(const char* key, char* packed, int* lengths, int count) = 0;
    virtual void LogError2(int level, const char* category, const char* code, const char* file, const char* data,
                           const char* extra) = 0;
    virtual void LogOperateInfo(const char* page, const char* event, const char* message) = 0;
    // kind 1 install, 2 uninstall, 3 function update.
    virtual void LogInstall(int kind, const char* version, const char* url) = 0;
    virtual void LogDeviceInfo(void* device) = 0;
    virtual void OpenUrl(const wchar_t* url, const char* first, const char* second) = 0;
    // A complete HTTP request text of outLength bytes, released with FreeData.
    virtual void* BuildHttpData(const char* path, const void* body, int length, int& outLength, const char* file,
                                const char* host, const char* urlVersion) = 0;
    // The opened reply of outLength bytes, released with FreeData.
    virtual void* DecryptData(const void* data, int length, int& outLength) = 0;
    virtual const char* GetMid() = 0;
    virtual void FreeData(void* buffer) = 0;
    virtual void SetEnableCommit(bool on) = 0;
    virtual void SetSensorDistanctId(const char* id) = 0;
    virtual void SetSensorProperty(const char* name, const char* value) = 0;
    virtual void SetCrashReportCallback(void (*callback)(const char* path)) = 0;
    virtual void SendCrashStackFile(const char* path) = 0;
    virtual bool IsFirstStart() = 0;
    virtual void BindSensorDistanctId(const char* originalId, const char* newId) = 0;

protected:
    // Callers never delete the object.
    ~IQuillon() = default;
};

extern "C" {
void InitQuillon(const char* logFolder, const char* applicationId, const char* applicationKey, const char* host,
                 int port, bool https, const char* urlVersion, int midVersion, bool sandbox, const char* libraryName,
                 const char* sensorHost, int sensorPort, const char* sensorPath, bool enable);
IQuillon* GetQuillon();
void ReleaseQuillon();
}
