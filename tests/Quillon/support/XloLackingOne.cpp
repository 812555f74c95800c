// A telemetry library that lacks one function (xloBindDistinctID) and does
// nothing else: the log server must refuse it whole.
#include "xlo.h"

extern "C" {

const char* xloMid(void) { return "lacking-one"; }
int xloSetMidVersion(unsigned int) { return 1; }
int xloSetApplyKey(const char*, const char*) { return 0; }
int xloSetAppInfo(const char*, const char*, const char*) { return 0; }
int xloSetPubCertificate(const char*) { return 0; }
int xloSetPriCcertificate(const char*) { return 0; }
int xloSetHostInfo(const char*, unsigned short) { return 0; }
int xloSetSensorHostInfo(const char*, unsigned short) { return 0; }
int xloSetSensorUrl(const char*) { return 0; }
int xloSetSensorDistinctID(const char*) { return 0; }
int xloSetSensorProperty(const char*, const char*) { return 0; }
int xloSetDumpTimeStmp(const char*) { return 0; }
int xloSetNetProtocol(const char*) { return 0; }
int xloSetURLVersion(const char*) { return 0; }
int xloEnableSandbox(void) { return 0; }
int xloEnableCrashReport(void (*)(void*, const char*), void*) { return 0; }
int xloCreate(__xloHandle** client)
{
    static int handle;
    *client = reinterpret_cast<__xloHandle*>(&handle);
    return 0;
}
void xloFree(__xloHandle*) {}
int xloCLTCreate(__xloHandle*, __xloCltType, __xloCLTHandle**) { return -2; }
int xloCLTWriteInt(__xloCLTHandle*, __xloCltParamType, int) { return 0; }
int xloCLTWriteData(__xloCLTHandle*, __xloCltParamType, const void*, int) { return 0; }
int xloCLTCommit(__xloCLTHandle*) { return 0; }
void xloCLTFree(__xloCLTHandle*) {}
int xloCLTSensorWriteEvent(__xloCLTHandle*, const char*, long) { return 0; }
int xloCLTSensorWriteStringProperties(__xloCLTHandle*, const char*, const char*) { return 0; }
int xloCLTSensorWriteIntProperties(__xloCLTHandle*, const char*, int) { return 0; }
int xloCLTSensorWriteBoolProperties(__xloCLTHandle*, const char*, bool) { return 0; }
int xloCLTSensorWriteFloatProperties(__xloCLTHandle*, const char*, float) { return 0; }
int xloCLTSensorWriteListProperties(__xloCLTHandle*, const char*, const char*, const int*, int) { return 0; }
char* xloBuildHttpData(const char*, const char*, int, int*, const char*, const char*, const char*) { return nullptr; }
char* xloEncryptData(const char*, int, int*) { return nullptr; }
char* xloDecryptData(const char*, int, int*) { return nullptr; }
void xloDataFree(void*) {}
void xloOpenUrl(const char*) {}
}
