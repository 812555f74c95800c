/* The telemetry and secure request library: exported C functions. Every
 * function that answers a number answers 0 on success, -1 for a bad argument,
 * -2 when something failed inside and -4 when memory ran out. */
#pragma once

#include <stdbool.h>

#define XLO_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* A telemetry client: its message queue and sender thread. */
typedef struct __xloHandle __xloHandle;
/* A report record under construction. */
typedef struct __xloCLTHandle __xloCLTHandle;

/* Record types; 5 is no type. */
typedef enum __xloCltType {
    XLO_CLT_INSTALL = 1,
    XLO_CLT_OPERATE = 2,
    XLO_CLT_DEVICE = 3,
    XLO_CLT_LOG = 4,
    XLO_CLT_SENSOR = 6
} __xloCltType;

/* Record field keys; each belongs to one record type. */
typedef enum __xloCltParamType {
    XLO_INSTALL_KIND = 1,        /* int: 1 install, 2 uninstall, 3 function update */
    XLO_INSTALL_VERSION = 2,     /* bytes */
    XLO_INSTALL_VERSION2 = 3,    /* bytes, the same field as key 2 */
    XLO_INSTALL_PAGE_URL = 4,    /* bytes: opened after commit */
    XLO_OPERATE_PAGE_CODE = 10,  /* text */
    XLO_OPERATE_EVENT_CODE = 11, /* text */
    XLO_OPERATE_MESSAGE = 12,    /* bytes */
    XLO_DEVICE_UDID = 30,        /* texts 30 to 39 */
    XLO_DEVICE_SERIAL_NO = 31,
    XLO_DEVICE_NAME = 32,
    XLO_DEVICE_BRAND = 33,
    XLO_DEVICE_ACCOUNT = 34,
    XLO_DEVICE_OS_NAME = 35,
    XLO_DEVICE_OS_VERSION = 36,
    XLO_DEVICE_CAPACITY = 37,
    XLO_DEVICE_PHONE_NO = 38,
    XLO_DEVICE_SUPER_USER = 39,
    XLO_LOG_LEVEL = 50,         /* int: 1 fatal to 6 profile */
    XLO_LOG_CATEGORY_CODE = 51, /* text */
    XLO_LOG_CODE = 52,          /* text */
    XLO_LOG_DATA = 53,          /* bytes */
    XLO_LOG_EXTEND_DATA = 54,   /* bytes */
    XLO_LOG_ATTACHMENT = 55,    /* text: adds a file path */
    XLO_LOG_HOST = 200,         /* text */
    XLO_LOG_PORT = 201          /* int: low 16 bits */
} __xloCltParamType;

/* The machine identifier, computed once while the library loads. Never null. */
XLO_EXPORT const char* xloMid(void);
/* The identifier of version 0, 1, 2 or 20; null for any other version. */
XLO_EXPORT const char* xloMidEx(int version);
/* Copies the 386-byte identifier record into destination and returns it. */
XLO_EXPORT void* xloMidInfo(void* destination);
/* 1 for versions up to 20 (0, 1, 2 and 20 select that version), 0 above. */
XLO_EXPORT int xloSetMidVersion(unsigned int version);
/* 1 for any client, null included. */
XLO_EXPORT int xloMidValid(__xloHandle* client);

/* Set-up of the process-wide configuration. */
XLO_EXPORT int xloInitSSLRand(void);
XLO_EXPORT int xloSetApplyKey(const char* applicationId, const char* applicationKey);
XLO_EXPORT int xloSetAppInfo(const char* clientType, const char* packageName, const char* version);
/* Keys as one Base64 line of at least 64 characters. */
XLO_EXPORT int xloSetPubCertificate(const char* base64Key);
XLO_EXPORT int xloSetPriCcertificate(const char* base64Key);
XLO_EXPORT int xloSetHostInfo(const char* host, unsigned short port);
XLO_EXPORT int xloSetSensorHostInfo(const char* host, unsigned short port);
XLO_EXPORT int xloSetSensorUrl(const char* path);
XLO_EXPORT int xloSetSensorDistinctID(const char* id);
XLO_EXPORT int xloBindDistinctID(const char* originalId, const char* newId);
XLO_EXPORT int xloSetSensorProperty(const char* name, const char* value);
XLO_EXPORT int xloSetDumpTimeStmp(const char* timeStamp);
/* Only "https" (any letter case): messages carry identifiers. */
XLO_EXPORT int xloSetNetProtocol(const char* protocol);
XLO_EXPORT int xloSetURLVersion(const char* prefix);
XLO_EXPORT int xloEnableSandbox(void);
XLO_EXPORT int xloEnableCrashReport(void (*callback)(void*, const char*), void* value);

/* Clients. */
XLO_EXPORT int xloCreate(__xloHandle** client);
XLO_EXPORT __xloHandle* xloCreate2(void);
/* Queues the quit message, lets the sender finish and releases the client. */
XLO_EXPORT void xloFree(__xloHandle* client);

/* Report records. */
XLO_EXPORT int xloCLTCreate(__xloHandle* client, __xloCltType type, __xloCLTHandle** record);
XLO_EXPORT __xloCLTHandle* xloCLTCreate2(__xloHandle* client, __xloCltType type);
XLO_EXPORT int xloCLTWriteInt(__xloCLTHandle* record, __xloCltParamType key, int value);
XLO_EXPORT int xloCLTWriteData(__xloCLTHandle* record, __xloCltParamType key, const void* data, int length);
/* Seals the record and queues its message; -2 when it cannot be sealed,
 * compressed or addressed (no keys or server configured): nothing is queued. */
XLO_EXPORT int xloCLTCommit(__xloCLTHandle* record);
XLO_EXPORT void xloCLTFree(__xloCLTHandle* record);

/* Analytics events (records of type 6 only). */
XLO_EXPORT int xloCLTSensorWriteEvent(__xloCLTHandle* record, const char* eventName, long trackId);
XLO_EXPORT int xloCLTSensorWriteStringProperties(__xloCLTHandle* record, const char* name, const char* value);
XLO_EXPORT int xloCLTSensorWriteIntProperties(__xloCLTHandle* record, const char* name, int value);
XLO_EXPORT int xloCLTSensorWriteBoolProperties(__xloCLTHandle* record, const char* name, bool value);
XLO_EXPORT int xloCLTSensorWriteFloatProperties(__xloCLTHandle* record, const char* name, float value);
/* count strings packed one after another in texts; lengths below 1 give "". */
XLO_EXPORT int xloCLTSensorWriteListProperties(__xloCLTHandle* record, const char* name, const char* texts,
                                               const int* lengths, int count);

/* Sealed requests; every block returned is released with xloDataFree.
 * The request text of a POST of body to path, with the file (deleted
 * afterwards) as its file part; null on failure, also without keys. */
XLO_EXPORT char* xloBuildHttpData(const char* path, const char* body, int length, int* resultLength, const char* host,
                                  const char* urlPrefix, const char* filePath);
XLO_EXPORT char* xloEncryptData(const char* data, int length, int* resultLength);
/* Opens the sealed data field of a reply; null when it does not open whole. */
XLO_EXPORT char* xloDecryptData(const char* data, int length, int* resultLength);
XLO_EXPORT void xloDataFree(void* buffer);

/* Opens an http or https address in the user's browser with "_mid=" and the
 * machine identifier added to its query; never as the administrator. */
XLO_EXPORT void xloOpenUrl(const char* url);

#ifdef __cplusplus
}
#endif
