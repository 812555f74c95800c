/*
 * Passes each page call on to the product adapter that GetFacadeAdapter returns at the moment of
 * the call, and answers a fixed fallback when there is none. The adapter is looked up anew on
 * every call, so one installed or removed between calls takes effect at the next. Buffers made
 * here are unsigned char arrays from new[], which FreeMemoryForExternal releases with the matching
 * delete[].
 */
#include "ProductAdapter/DRFacadeCalls.h"

#include <cstring>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/IDRProductAdapter.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

// Buffers handed to the pages are byte arrays, as the preview's are, so
// that one array delete releases any of them.
char* CopyOut(const std::string& text)
{
    // Empty text gives null rather than an empty buffer, so a caller gets null both for null input
    // and for a conversion that yields nothing.
    if (text.empty()) return nullptr;
    // One byte more for the terminator, which the copy below takes along with the text.
    auto* out = new unsigned char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return reinterpret_cast<char*>(out);
}

}  // namespace

int FileInfoFdt2Std(tagSTD_FILEINFO* info, unsigned long long id)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    // Without an adapter the answer is -1; otherwise it is the adapter's own answer, passed
    // through unchanged.
    return adapter ? adapter->FileInfoFdt2Std(info, id) : -1;
}

int GetStdFileInfo(void* data, tagSTD_FILEINFO& info, E_TREE_TYPE type, tagTreeListInfo views)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    return adapter ? adapter->GetStdFileInfo(data, info, type, views) : -1;
}

int InitPreView(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    return adapter ? adapter->InitPreView(row, para, views) : -1;
}

int PrePareForPreview(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views, unsigned char*& buffer, int& kind,
                      int& length, void* stop, void* context)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    return adapter ? adapter->PrePareForPreview(row, para, views, buffer, kind, length, stop, context) : -1;
}

int SetClearQtIconFunc(bool (*clear)(void*), bool force)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    // Yields 1 only when there is an adapter and it accepted the hook.
    return adapter && adapter->SetClearQtIconFunc(clear, force) ? 1 : 0;
}

// 1 only when the cache took the icon: the caller keeps it otherwise.
int SetQIconFromIndex(int code, void* icon, char* name, bool replace)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    return adapter && adapter->SetQIconFromIndex(code, icon, name, replace) ? 1 : 0;
}

void* GetIconFromIndex(int code, void*& qtIcon, char* name)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    return adapter ? adapter->GetIconFromIndex(code, qtIcon, name) : nullptr;
}

void SetOfflineDriveCallBack(void* callback)
{
    // Without an adapter the callback is dropped; otherwise the pointer is cast to a function
    // taking nothing and returning unsigned int before the adapter gets it.
    if (IDRProductAdapter* adapter = GetFacadeAdapter())
        adapter->SetOfflineDriveCallBack(reinterpret_cast<unsigned int (*)()>(callback));
}

int GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO* info)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    return adapter ? adapter->GetCurrentDeviceReadInfo(info) : -1;
}

int ScannedSourceKnownLoss()
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    // Having no adapter reads as eSourceLoss::None, and it is converted through SourceLossCode
    // like any real cause.
    return static_cast<int>(SourceLossCode(adapter ? adapter->ScannedSourceKnownLoss() : eSourceLoss::None));
}

int SetDeviceOfflineRetry(unsigned int retries, unsigned long long waitMilliseconds)
{
    IDRProductAdapter* adapter = GetFacadeAdapter();
    // The retry count reaches the adapter as an int; without an adapter the answer is 0.
    return adapter ? adapter->SetDeviceOfflineRetry(static_cast<int>(retries), waitMilliseconds) : 0;
}

void FileSize2String(unsigned long long size, char* text)
{
    // A null buffer is ignored and nothing is written.
    if (text) GetFileSizeStr(size, text, ~0ull);
}

// Null input gives null without converting anything.
char* MBToUTF8(const char* text) { return text ? CopyOut(TarskBased::local_to_utf8(text)) : nullptr; }

char* UTF8ToMB(const char* text) { return text ? CopyOut(TarskBased::utf8_to_local(text)) : nullptr; }

// Matches CopyOut's new unsigned char[]; delete[] of null does nothing.
void FreeMemoryForExternal(void* buffer) { delete[] static_cast<unsigned char*>(buffer); }

// Always 0; nothing is read.
int GetChildFilesFolders() { return 0; }

}  // namespace NORV
