/*
 * Keeps one process-wide CA path behind a lock; each new object copies it under that lock, so
 * objects already made keep the path they were given.
 */
#include <mutex>
#include <new>
#include <string>

#include "CCurlNetworkAccess.h"
#include "skiff/INetworkAccess.h"

namespace {

std::mutex& CaFileLock()
{
    static std::mutex lock;
    return lock;
}

std::string& CaFile()
{
    static std::string path;
    return path;
}

}  // namespace

INetworkAccess* CreateNetworkAccess()
{
    try {
        std::lock_guard<std::mutex> hold(CaFileLock());
        return new skiff::CCurlNetworkAccess(CaFile());
    } catch (...) {
        return nullptr;
    }
}

void SetNetworkAccessCaFile(const char* path)
{
    std::lock_guard<std::mutex> hold(CaFileLock());
    CaFile() = path ? path : "";
}
