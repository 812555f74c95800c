/* The telemetry and secure request library: exported C functions. */
#pragma once

#define XLO_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* A telemetry client: its message queue and sender thread. */
typedef struct __xloHandle __xloHandle;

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

#ifdef __cplusplus
}
#endif
