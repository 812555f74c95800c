// A request of the services client: built by a service, started by its caller,
// run on a worker of the pool.
#pragma once

#include <cstdint>

#include "IKVQData.h"

class INetworkAccess;
struct tagNetConnInfo;
namespace Json {
class Value;
}

// Result codes of a task (GetErrCode and the callback's second argument).
enum eKVQErrCode : int32_t {
    KVQ_SUCCESS = 16,
    KVQ_INVALID_REPLY = 17,
    KVQ_NO_REPLY = 18,
    KVQ_SERVER_1001 = 19,
    KVQ_TOKEN_EXPIRED = 20,
    KVQ_SERVER_1201 = 21,
    KVQ_STOPPED = 22,
    KVQ_BUILD_FAILED = 23,
    KVQ_CODE_INVALID = 24,
    KVQ_SERVER_1002 = 25,
    KVQ_SERVER_1300 = 26,
    KVQ_SERVER_2100 = 27,
    KVQ_SERVER_3100 = 28,
    KVQ_SERVER_2200 = 29,
    KVQ_SERVER_2201 = 30,
    KVQ_OTHER_FAILURE = 31,
    KVQ_QUANTITY_LIMIT = 32,
    KVQ_CAPACITY_LIMIT = 33,
};

// Status: 0 idle, 1 running, 2 stopped, 3 done.
enum eKVQTaskStatus : int32_t { KVQ_IDLE = 0, KVQ_RUNNING = 1, KVQ_STOPPED_STATUS = 2, KVQ_DONE = 3 };

// context, result code (as a signed integer in a pointer), result data with
// one reference that the callback owns (or null). The result is ignored.
using KVQCallback = bool (*)(void* context, void* code, void* data);

class IKVQTask {
public:
    virtual void SetCallback2(void* context, KVQCallback callback) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual int Status() = 0;
    virtual int GetErrCode() = 0;
    // A new reference for the caller, or null.
    virtual IKVQData* GetData() = 0;
    virtual int Release() = 0;
    virtual int AddRef() = 0;
    virtual ~IKVQTask() = default;
    virtual void SetNetInfo(tagNetConnInfo* info) = 0;
    virtual void Run(INetworkAccess* network) = 0;
    virtual bool ParseRes(Json::Value& data) = 0;
    virtual void SetDataPtr(const char* name, void* value) = 0;
    virtual void* GetDataPtr(const char* name) = 0;
    virtual bool ParseData(const void* reply, int length) = 0;
    virtual bool ExecCallback() = 0;
    virtual IKVQData* DetachData() = 0;
};
