// The exported record functions: creation, keyed writes and release. Commit
// and the analytics writes build on the same handle.
#include <new>

#include "XloRecordHandle.h"
#include "xlo.h"
#include "xloConfig.h"

namespace {

bool IsRecordType(int type)
{
    return type == XLO_CLT_INSTALL || type == XLO_CLT_OPERATE || type == XLO_CLT_DEVICE || type == XLO_CLT_LOG ||
           type == XLO_CLT_SENSOR;
}

// A write that runs out of memory leaves the field as it was and answers 0.
template <class Write>
int GuardedWrite(__xloCLTHandle* handle, Write write)
{
    if (handle == nullptr || !handle->record) return -1;
    try {
        return write(*handle->record);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (...) {
        return -2;
    }
}

}  // namespace

extern "C" {

int xloCLTCreate(__xloHandle* client, __xloCltType type, __xloCLTHandle** record)
{
    if (client == nullptr || record == nullptr || !IsRecordType(type)) return -1;
    __xloCLTHandle* handle = new (std::nothrow) __xloCLTHandle();
    if (handle == nullptr) return -4;
    handle->type = static_cast<uint8_t>(type);
    *record = handle;
    try {
        handle->record = xlo::xloData::Create(client, type, xlo::xloConfig::Instance());
        return 0;
    } catch (const std::bad_alloc&) {
        return -4;
    } catch (...) {
        return -2;
    }
}

__xloCLTHandle* xloCLTCreate2(__xloHandle* client, __xloCltType type)
{
    __xloCLTHandle* handle = nullptr;
    return xloCLTCreate(client, type, &handle) == -1 ? nullptr : handle;
}

int xloCLTWriteInt(__xloCLTHandle* record, __xloCltParamType key, int value)
{
    return GuardedWrite(record, [&](xlo::xloData& data) { return data.WriteInt(key, value); });
}

int xloCLTWriteData(__xloCLTHandle* record, __xloCltParamType key, const void* data, int length)
{
    if (data == nullptr) return -1;
    return GuardedWrite(
        record, [&](xlo::xloData& target) { return target.WriteData(key, static_cast<const char*>(data), length); });
}

void xloCLTFree(__xloCLTHandle* record) { delete record; }

}  // extern "C"
