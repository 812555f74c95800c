/*
 * Binds inflateInit2_, inflate and inflateEnd from a shared library at run time and uses them for
 * raw deflate. InitCompressZLib stores the handle and the three pointers in atomics. uncompresszip
 * reads the pointers, refuses to run unless all three are set, and after a failed inflate call
 * restarts with a fresh stream, up to kInflateAttempts calls in all.
 */
#include "ProductAdapter/DRRuntimeZlib.h"

#include <zlib.h>

#include <atomic>
#include <cstring>

#include "TarskBased/TarskDll.h"

namespace NORV {

namespace {

using InflateInit2Func = int (*)(z_streamp, int, const char*, int);
using InflateFunc = int (*)(z_streamp, int);
using InflateEndFunc = int (*)(z_streamp);

// Written on the start-up thread before tasks run, read by task threads.
std::atomic<void*> hzlib{nullptr};
std::atomic<InflateInit2Func> g_pfunc_inflateInit2{nullptr};
std::atomic<InflateFunc> g_pfunc_inflate{nullptr};
std::atomic<InflateEndFunc> g_pfunc_inflateEnd{nullptr};

// Counts the first inflate call too, so at most seven restarts follow it.
constexpr int kInflateAttempts = 8;

void ForgetBinding()
{
    g_pfunc_inflateInit2 = nullptr;
    g_pfunc_inflate = nullptr;
    g_pfunc_inflateEnd = nullptr;
}

// Through the header's macro, so the version and record size the library
// checks are those this code was built against.
int InitRawInflate(z_stream& stream)
{
    // Named inflateInit2_ so that the inflateInit2 macro below, which calls inflateInit2_ with
    // ZLIB_VERSION and sizeof(z_stream), resolves to this bound pointer and not to a linked
    // symbol.
    const InflateInit2Func inflateInit2_ = g_pfunc_inflateInit2.load();
    return inflateInit2(&stream, -MAX_WBITS);
}

}  // namespace

int InitCompressZLib(const char* libraryName)
{
    if (libraryName == nullptr) {
        ForgetBinding();
        // exchange takes the handle out in one step, so only one unloading call gets it to free.
        if (void* handle = hzlib.exchange(nullptr)) TarskBased::free_dll(handle);
        return -1;
    }
    if (hzlib.load() != nullptr) return 0;
    if (std::strchr(libraryName, '/') != nullptr) return -1;
    void* handle = TarskBased::load_dll(libraryName);
    if (handle == nullptr) return -1;
    g_pfunc_inflateInit2 = reinterpret_cast<InflateInit2Func>(TarskBased::get_proc_addr(handle, "inflateInit2_"));
    g_pfunc_inflate = reinterpret_cast<InflateFunc>(TarskBased::get_proc_addr(handle, "inflate"));
    g_pfunc_inflateEnd = reinterpret_cast<InflateEndFunc>(TarskBased::get_proc_addr(handle, "inflateEnd"));
    // The pointers are stored before the handle; a symbol that is not found leaves its pointer
    // null, and uncompresszip then returns -1.
    hzlib = handle;
    return 0;
}

int uncompresszip(char* dest, unsigned long* destLen, const char* source, unsigned long sourceLen)
{
    const InflateFunc inflateFunc = g_pfunc_inflate.load();
    const InflateEndFunc inflateEndFunc = g_pfunc_inflateEnd.load();
    if (!g_pfunc_inflateInit2.load() || !inflateFunc || !inflateEndFunc) return -1;
    // avail_in and avail_out are 32-bit uInt, so larger counts are refused rather than truncated.
    if (destLen == nullptr || sourceLen > 0xFFFFFFFFul || *destLen > kMaxInflateBytes) return Z_BUF_ERROR;

    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
    stream.avail_in = static_cast<uInt>(sourceLen);
    stream.next_out = reinterpret_cast<Bytef*>(dest);
    stream.avail_out = static_cast<uInt>(*destLen);
    int result = InitRawInflate(stream);
    if (result != Z_OK) return result;
    for (int attempt = 1;; ++attempt) {
        result = inflateFunc(&stream, Z_FINISH);
        if (result == Z_OK || result == Z_STREAM_END || attempt == kInflateAttempts) break;
        // Start a fresh stream where the failed one stopped, keeping what it made.
        inflateEndFunc(&stream);
        const int init = InitRawInflate(stream);
        if (init != Z_OK) return init;
    }
    if (result == Z_STREAM_END) {
        *destLen = stream.total_out;
        return inflateEndFunc(&stream);
    }
    inflateEndFunc(&stream);
    if (result == Z_OK) return Z_OK;
    // Input used up before the stream ended, or a request for a preset dictionary, is reported as
    // bad data rather than a buffer problem.
    if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && stream.avail_in == 0)) return Z_DATA_ERROR;
    return result;
}

}  // namespace NORV
