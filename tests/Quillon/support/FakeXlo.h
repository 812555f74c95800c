// A telemetry library made of plain functions that record what the log
// server asks of it, bound through the binding's resolver.
#pragma once

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CXloBinding.h"

struct tagFakeField {
    std::string key;  // a record field key as a number, or a property name
    std::string value;
};

// type comes from CLTCreate; fields keep the order in which they were written.
struct tagFakeRecord {
    int type = 0;
    std::vector<tagFakeField> fields;
    // Every field with this key, in order.
    std::vector<std::string> All(const std::string& key) const
    {
        std::vector<std::string> values;
        for (const tagFakeField& field : fields) {
            if (field.key == key) values.push_back(field.value);
        }
        return values;
    }
    std::string One(const std::string& key) const
    {
        const std::vector<std::string> values = All(key);
        // A field written twice yields "<2 values>", so a failed expectation shows how many values
        // there were instead of picking one.
        return values.size() == 1 ? values[0] : "<" + std::to_string(values.size()) + " values>";
    }
};

// All fake functions share this state; the mutex guards it, while writes into a single record go
// unlocked.
struct tagFakeXloState {
    std::mutex mutex;
    std::vector<tagFakeRecord> committed;
    std::vector<std::string> calls;  // configuration calls, in order
    std::string dumpStamp;
    // When set, Create fails with -2 and clients is left unchanged.
    bool failCreate = false;
    // Each Create increments this and each Free decrements it, so 0 means every client was freed.
    int clients = 0;
    const char* mid = "fake-mid";
};

inline tagFakeXloState& FakeXlo()
{
    // One state per process; tests clear it with ResetFakeXlo between cases.
    static tagFakeXloState state;
    return state;
}

inline void FakeCall(const std::string& call)
{
    std::lock_guard<std::mutex> guard(FakeXlo().mutex);
    FakeXlo().calls.push_back(call);
}

inline void FakeField(__xloCLTHandle* record, const std::string& key, const std::string& value)
{
    // The handle is the tagFakeRecord allocated by CLTCreate, cast back.
    reinterpret_cast<tagFakeRecord*>(record)->fields.push_back({key, value});
}

namespace fake_xlo {

inline char* BuildHttpData(const char* path, const char*, int, int* outLength, const char*, const char*, const char*)
{
    *outLength = static_cast<int>(std::strlen(path));
    // Returns a malloc'd copy of the path, released through DataFree.
    return strdup(path);
}
// Used for both encryption and decryption.
inline char* Crypt(const char*, int, int*) { return nullptr; }
inline void DataFree(void* buffer) { free(buffer); }
inline void OpenUrl(const char*) {}
inline const char* Mid() { return FakeXlo().mid; }
inline int SetMidVersion(unsigned)
{
    FakeCall("SetMidVersion");
    return 1;
}
// Shared by several setters, so calls only shows that a setter ran, not which one; One works the
// same way.
inline int Two(const char*, const char*)
{
    FakeCall("setter");
    return 0;
}
inline int Three(const char*, const char*, const char*)
{
    FakeCall("SetAppInfo");
    return 0;
}
inline int One(const char*)
{
    FakeCall("setter");
    return 0;
}
// The stamp is kept apart from calls, so it does not change the call order.
inline int SetDumpTimeStmp(const char* stamp)
{
    std::lock_guard<std::mutex> guard(FakeXlo().mutex);
    FakeXlo().dumpStamp = stamp;
    return 0;
}
inline int Host(const char* host, unsigned short port)
{
    FakeCall(std::string(host) + ":" + std::to_string(port));
    return 0;
}
inline int NoArgument()
{
    FakeCall("EnableSandbox");
    return 0;
}
inline int EnableCrashReport(void (*)(void*, const char*), void*) { return 0; }
inline int Create(__xloHandle** client)
{
    std::lock_guard<std::mutex> guard(FakeXlo().mutex);
    if (FakeXlo().failCreate) return -2;
    ++FakeXlo().clients;
    // Every client receives the address of this one static int, so all handles compare equal.
    static int handle;
    *client = reinterpret_cast<__xloHandle*>(&handle);
    return 0;
}
inline void Free(__xloHandle*)
{
    std::lock_guard<std::mutex> guard(FakeXlo().mutex);
    --FakeXlo().clients;
}
inline int CLTCreate(__xloHandle*, __xloCltType type, __xloCLTHandle** record)
{
    // Owned by the caller until CLTFree deletes it.
    tagFakeRecord* made = new tagFakeRecord;
    made->type = static_cast<int>(type);
    *record = reinterpret_cast<__xloCLTHandle*>(made);
    return 0;
}
inline int WriteInt(__xloCLTHandle* record, __xloCltParamType key, int value)
{
    FakeField(record, std::to_string(key), std::to_string(value));
    return 0;
}
inline int WriteData(__xloCLTHandle* record, __xloCltParamType key, const void* data, int length)
{
    // Keeps exactly length bytes, including any null bytes.
    FakeField(record, std::to_string(key), std::string(static_cast<const char*>(data), static_cast<size_t>(length)));
    return 0;
}
// The event name is stored under the key "event"; the long argument is ignored.
inline int WriteEvent(__xloCLTHandle* record, const char* name, long)
{
    FakeField(record, "event", name);
    return 0;
}
inline int WriteIntProperty(__xloCLTHandle* record, const char* name, int value)
{
    FakeField(record, name, std::to_string(value));
    return 0;
}
inline int WriteBoolProperty(__xloCLTHandle* record, const char* name, bool value)
{
    FakeField(record, name, value ? "true" : "false");
    return 0;
}
inline int WriteFloatProperty(__xloCLTHandle* record, const char* name, float value)
{
    // std::to_string prints six decimals, so 1.5 is stored as "1.500000".
    FakeField(record, name, std::to_string(value));
    return 0;
}
inline int WriteStringProperty(__xloCLTHandle* record, const char* name, const char* value)
{
    FakeField(record, name, value);
    return 0;
}
// "<packed>|<number of lengths or null>"
inline int WriteListProperty(__xloCLTHandle* record, const char* name, const char* texts, const int* lengths, int count)
{
    // texts is read only up to its first null; for example texts "a" with three lengths is stored
    // as "a|3".
    FakeField(record, name, std::string(texts) + "|" + (lengths != nullptr ? std::to_string(count) : "null"));
    return 0;
}
inline int Commit(__xloCLTHandle* record)
{
    std::lock_guard<std::mutex> guard(FakeXlo().mutex);
    // Stores a copy, so the committed record outlives the CLTFree that follows.
    FakeXlo().committed.push_back(*reinterpret_cast<tagFakeRecord*>(record));
    return 0;
}
inline void CLTFree(__xloCLTHandle* record) { delete reinterpret_cast<tagFakeRecord*>(record); }
inline int BindIds(const char*, const char*)
{
    FakeCall("BindDistinctID");
    return 0;
}

}  // namespace fake_xlo

// Every function of the telemetry library by its exported name.
inline std::map<std::string, void*> FakeXloFunctions()
{
    using namespace fake_xlo;
    // Some functions serve several exported names, such as Crypt for both encrypt and decrypt.
    return {
        {"xloBuildHttpData", reinterpret_cast<void*>(&BuildHttpData)},
        {"xloEncryptData", reinterpret_cast<void*>(&Crypt)},
        {"xloDecryptData", reinterpret_cast<void*>(&Crypt)},
        {"xloDataFree", reinterpret_cast<void*>(&DataFree)},
        {"xloOpenUrl", reinterpret_cast<void*>(&OpenUrl)},
        {"xloMid", reinterpret_cast<void*>(&Mid)},
        {"xloSetMidVersion", reinterpret_cast<void*>(&SetMidVersion)},
        {"xloSetApplyKey", reinterpret_cast<void*>(&Two)},
        {"xloSetAppInfo", reinterpret_cast<void*>(&Three)},
        {"xloSetPubCertificate", reinterpret_cast<void*>(&One)},
        {"xloSetPriCcertificate", reinterpret_cast<void*>(&One)},
        {"xloSetHostInfo", reinterpret_cast<void*>(&Host)},
        {"xloSetSensorUrl", reinterpret_cast<void*>(&One)},
        {"xloSetDumpTimeStmp", reinterpret_cast<void*>(&SetDumpTimeStmp)},
        {"xloSetSensorHostInfo", reinterpret_cast<void*>(&Host)},
        {"xloSetNetProtocol", reinterpret_cast<void*>(&One)},
        {"xloSetURLVersion", reinterpret_cast<void*>(&One)},
        {"xloEnableSandbox", reinterpret_cast<void*>(&NoArgument)},
        {"xloEnableCrashReport", reinterpret_cast<void*>(&EnableCrashReport)},
        {"xloCreate", reinterpret_cast<void*>(&Create)},
        {"xloFree", reinterpret_cast<void*>(&Free)},
        {"xloCLTCreate", reinterpret_cast<void*>(&CLTCreate)},
        {"xloCLTWriteInt", reinterpret_cast<void*>(&WriteInt)},
        {"xloCLTSensorWriteFloatProperties", reinterpret_cast<void*>(&WriteFloatProperty)},
        {"xloCLTWriteData", reinterpret_cast<void*>(&WriteData)},
        {"xloCLTSensorWriteEvent", reinterpret_cast<void*>(&WriteEvent)},
        {"xloCLTSensorWriteIntProperties", reinterpret_cast<void*>(&WriteIntProperty)},
        {"xloCLTSensorWriteBoolProperties", reinterpret_cast<void*>(&WriteBoolProperty)},
        {"xloCLTSensorWriteStringProperties", reinterpret_cast<void*>(&WriteStringProperty)},
        {"xloCLTSensorWriteListProperties", reinterpret_cast<void*>(&WriteListProperty)},
        {"xloCLTCommit", reinterpret_cast<void*>(&Commit)},
        {"xloCLTFree", reinterpret_cast<void*>(&CLTFree)},
        {"xloSetSensorDistinctID", reinterpret_cast<void*>(&One)},
        {"xloSetSensorProperty", reinterpret_cast<void*>(&Two)},
        {"xloBindDistinctID", reinterpret_cast<void*>(&BindIds)},
    };
}

// Binds the fake, leaving out the function named missing.
inline bool BindFakeXlo(quillon::CXloBinding& binding, const std::string& missing = std::string())
{
    const std::map<std::string, void*> functions = FakeXloFunctions();
    // The resolver returns null both for unknown names and for missing, so tests can see how Bind
    // handles an absent export.
    return binding.Bind([&](const char* name) -> void* {
        const auto found = functions.find(name);
        return found == functions.end() || found->first == missing ? nullptr : found->second;
    });
}

// mid is not reset, so a test that changes it must set it back itself.
inline void ResetFakeXlo()
{
    std::lock_guard<std::mutex> guard(FakeXlo().mutex);
    FakeXlo().committed.clear();
    FakeXlo().calls.clear();
    FakeXlo().dumpStamp.clear();
    FakeXlo().failCreate = false;
    FakeXlo().clients = 0;
}
