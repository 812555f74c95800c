// Entry points of the services client libKvqMgrEx.
#pragma once

#include "IKVQServices.h"

extern "C" {
// settings file, application code, device identifier and argument 4 are
// required; 5 to 7 may be null. True when every service exists afterwards.
bool KVQGlobalInit(const char* settingPath, const char* appCode, const char* deviceId, const char* arg4,
                   const char* arg5, const char* arg6, const char* arg7);
IKVQDataTrack* DataTrackObject();
IKVQRecord* KVQRecordObject();
IKVQMgr* KVQObject();
// Stops the pool first (running jobs finish), then the services, then the settings.
void KVQGlobalUninit();
}
