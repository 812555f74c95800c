// The exported commit and analytics writes.
#include <new>

#include "CMidSources.h"
#include "CRecordCommit.h"
#include "CSystemInfo.h"
#include "CXloClient.h"
#include "XloRecordHandle.h"
#include "xlo.h"
#include "xloConfig.h"
#include "xloSensor.h"

namespace {

// A write that runs out of memory leaves the record as it was and answers 0.
template <class Write>
int SensorWrite(__xloCLTHandle* handle, const char* name, Write write)
{
    // -1 for a missing handle or record, a null or empty name, or a record that is not a sensor.
    if (handle == nullptr || !handle->record || name == nullptr || *name == '\0') return -1;
    if (handle->record->GetType() != XLO_CLT_SENSOR) return -1;
    try {
        // The type check above is what the downcast relies on.
        write(static_cast<xlo::xloSensor&>(*handle->record));
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (...) {
        return -2;
    }
}

}  // namespace

extern "C" {

int xloCLTCommit(__xloCLTHandle* record)
{
    // Committing needs the client the record was created for, since its queue receives the
    // message.
    if (record == nullptr || !record->record || record->record->GetClient() == nullptr) return -1;
    try {
        // The commit is built anew for each call over the process-wide configuration, system
        // information and identifier sources.
        xlo::CRecordCommit commit(xlo::xloConfig::Instance(), xlo::CSystemInfo::Instance(),
                                  xlo::CMidSources::Instance(), &xloOpenUrl);
        xlo::xloData& data = *record->record;
        // Only a queued record answers 0; every other commit outcome is -2.
        return commit.Commit(data, data.GetClient()->client.GetQueue()) == xlo::eCommit::Queued ? 0 : -2;
    } catch (const std::bad_alloc&) {
        // Running out of memory during a commit answers -1, unlike the writes, which answer 0.
        return -1;
    } catch (...) {
        return -2;
    }
}

int xloCLTSensorWriteEvent(__xloCLTHandle* record, const char* eventName, long trackId)
{
    return SensorWrite(record, eventName, [&](xlo::xloSensor& sensor) { sensor.SetEvent(eventName, trackId); });
}

int xloCLTSensorWriteStringProperties(__xloCLTHandle* record, const char* name, const char* value)
{
    // SensorWrite checks only the name, so the value is checked here.
    if (value == nullptr) return -1;
    return SensorWrite(record, name, [&](xlo::xloSensor& sensor) { sensor.SetProperty(name, value); });
}

int xloCLTSensorWriteIntProperties(__xloCLTHandle* record, const char* name, int value)
{
    return SensorWrite(record, name, [&](xlo::xloSensor& sensor) { sensor.SetProperty(name, value); });
}

int xloCLTSensorWriteBoolProperties(__xloCLTHandle* record, const char* name, bool value)
{
    return SensorWrite(record, name, [&](xlo::xloSensor& sensor) { sensor.SetProperty(name, value); });
}

int xloCLTSensorWriteFloatProperties(__xloCLTHandle* record, const char* name, float value)
{
    // The float is widened to double before it is stored.
    return SensorWrite(record, name,
                       [&](xlo::xloSensor& sensor) { sensor.SetProperty(name, static_cast<double>(value)); });
}

int xloCLTSensorWriteListProperties(__xloCLTHandle* record, const char* name, const char* texts, const int* lengths,
                                    int count)
{
    // The arrays are required only when count is above 0, so a count of 0 or less passes null
    // arrays on to SetListProperty.
    if (count > 0 && (texts == nullptr || lengths == nullptr)) return -1;
    return SensorWrite(record, name,
                       [&](xlo::xloSensor& sensor) { sensor.SetListProperty(name, texts, lengths, count); });
}

}  // extern "C"
