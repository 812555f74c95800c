// The telemetry library, loaded at run time and reached through functions
// bound by name. Every wrapper answers a neutral result while nothing is
// bound, so the log server works without telemetry.
#pragma once

#include <functional>
#include <string>

#include "xlo.h"

namespace quillon {

class CXloBinding {
public:
    // Looks a function up by its exported name; null when it is missing.
    using Resolver = std::function<void*(const char* name)>;

    // The executable's folder followed by the file name ("xlo2_0.dll" for
    // null or empty). Nothing happens once a library is loaded or functions
    // are bound; a missing or untrusted file, or one that lacks any
    // function, leaves everything unbound.
    void Load(const char* fileName);
    // The same from a given folder (ending in "/").
    void LoadFrom(const std::string& folder, const char* fileName);
    // Binds all functions through resolve, or none when one is missing;
    // answers whether all were bound.
    bool Bind(const Resolver& resolve);
    bool IsBound() const { return m_bound; }
    // Whether a library was opened; a later Load does not open another.
    bool IsLoaded() const { return m_library != nullptr; }

    char* BuildHttpData(const char* path, const void* body, int length, int* outLength, const char* host,
                        const char* urlVersion, const char* file) const;
    char* DecryptData(const void* data, int length, int* outLength) const;
    void DataFree(void* buffer) const;
    const char* Mid() const;
    int SetMidVersion(int version) const;
    int SetApplyKey(const char* id, const char* key) const;
    int SetAppInfo(const char* clientType, const char* packageName, const char* version) const;
    int SetPubCertificate(const char* key) const;
    int SetPriCcertificate(const char* key) const;
    int SetHostInfo(const char* host, int port) const;
    int SetSensorUrl(const char* path) const;
    int SetDumpTimeStmp(const char* stamp) const;
    int SetSensorHostInfo(const char* host, int port) const;
    int SetNetProtocol(const char* protocol) const;
    int SetURLVersion(const char* prefix) const;
    int EnableSandbox() const;
    int Create(__xloHandle** client) const;
    void Free(__xloHandle* client) const;
    int CLTCreate(__xloHandle* client, __xloCltType type, __xloCLTHandle** record) const;
    int CLTWriteInt(__xloCLTHandle* record, __xloCltParamType key, int value) const;
    int CLTWriteData(__xloCLTHandle* record, __xloCltParamType key, const void* data, int length) const;
    int CLTSensorWriteEvent(__xloCLTHandle* record, const char* name, long trackId) const;
    int CLTSensorWriteInt(__xloCLTHandle* record, const char* key, int value) const;
    int CLTSensorWriteFloat(__xloCLTHandle* record, const char* key, float value) const;
    int CLTSensorWriteBool(__xloCLTHandle* record, const char* key, bool value) const;
    int CLTSensorWriteString(__xloCLTHandle* record, const char* key, const char* value) const;
    int CLTSensorWriteList(__xloCLTHandle* record, const char* key, const char* packed, const int* lengths,
                           int count) const;
    int CLTCommit(__xloCLTHandle* record) const;
    void CLTFree(__xloCLTHandle* record) const;
    int SetSensorDistinctID(const char* id) const;
    int SetSensorProperty(const char* name, const char* value) const;
    int BindDistinctID(const char* originalId, const char* newId) const;

private:
    struct tagFunctions {
        decltype(&xloBuildHttpData) buildHttpData = nullptr;
        decltype(&xloEncryptData) encryptData = nullptr;
        decltype(&xloDecryptData) decryptData = nullptr;
        decltype(&xloDataFree) dataFree = nullptr;
        decltype(&xloOpenUrl) openUrl = nullptr;
        decltype(&xloMid) mid = nullptr;
        decltype(&xloSetMidVersion) setMidVersion = nullptr;
        decltype(&xloSetApplyKey) setApplyKey = nullptr;
        decltype(&xloSetAppInfo) setAppInfo = nullptr;
        decltype(&xloSetPubCertificate) setPubCertificate = nullptr;
        decltype(&xloSetPriCcertificate) setPriCcertificate = nullptr;
        decltype(&xloSetHostInfo) setHostInfo = nullptr;
        decltype(&xloSetSensorUrl) setSensorUrl = nullptr;
        decltype(&xloSetDumpTimeStmp) setDumpTimeStmp = nullptr;
        decltype(&xloSetSensorHostInfo) setSensorHostInfo = nullptr;
        decltype(&xloSetNetProtocol) setNetProtocol = nullptr;
        decltype(&xloSetURLVersion) setURLVersion = nullptr;
        decltype(&xloEnableSandbox) enableSandbox = nullptr;
        decltype(&xloEnableCrashReport) enableCrashReport = nullptr;
        decltype(&xloCreate) create = nullptr;
        decltype(&xloFree) free = nullptr;
        decltype(&xloCLTCreate) cltCreate = nullptr;
        decltype(&xloCLTWriteInt) cltWriteInt = nullptr;
        decltype(&xloCLTSensorWriteFloatProperties) cltWriteFloat = nullptr;
        decltype(&xloCLTWriteData) cltWriteData = nullptr;
        decltype(&xloCLTSensorWriteEvent) cltWriteEvent = nullptr;
        decltype(&xloCLTSensorWriteIntProperties) cltWriteIntProperty = nullptr;
        decltype(&xloCLTSensorWriteBoolProperties) cltWriteBoolProperty = nullptr;
        decltype(&xloCLTSensorWriteStringProperties) cltWriteStringProperty = nullptr;
        decltype(&xloCLTSensorWriteListProperties) cltWriteListProperty = nullptr;
        decltype(&xloCLTCommit) cltCommit = nullptr;
        decltype(&xloCLTFree) cltFree = nullptr;
        decltype(&xloSetSensorDistinctID) setSensorDistinctID = nullptr;
        decltype(&xloSetSensorProperty) setSensorProperty = nullptr;
        decltype(&xloBindDistinctID) bindDistinctID = nullptr;
    };

    void* m_library = nullptr;
    bool m_bound = false;
    tagFunctions m_fn;
};

// The one binding of the process; the library stays loaded until it ends.
CXloBinding& ProcessXloBinding();

}  // namespace quillon
