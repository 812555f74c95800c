/*
 * Process-wide services behind plain functions: environment variables, dynamic libraries through
 * dlopen and dlsym, the library search variable, random GUIDs from getrandom, sleeping, tick
 * counting and fixed answers about the platform. The environment and library calls reject null or
 * empty names first and report failure as false, null or an empty string.
 */
#include "VelmoraBasedSystem.h"

#include <dlfcn.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Core/Clock.h"
#include "VelmoraBasedFile.h"
#include "VelmoraBasedString.h"

namespace VelmoraBased {

// Lets callers pass kVelmoraInfinite straight into BaseCore timed waits.
static_assert(kVelmoraInfinite == BaseCore::kInfinite, "one value means no limit in every timed wait");

namespace {

// The value that stands for macOS in the maker's protocol.
constexpr int kOsTypeMac = 7;

bool FillRandom(unsigned char* bytes, size_t count)
{
    size_t filled = 0;
    while (filled < count) {
        // getrandom may return fewer bytes than asked, so the loop continues from where it
        // stopped; an interrupted call is retried, and any other error gives up.
        ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

bool velmora_set_environment_variable(const char* name, const char* value)
{
    // An empty value is refused; a variable is removed through
    // velmora_delete_environment_variable.
    if (!name || !*name || !value || !*value) return false;
    return setenv(name, value, 1) == 0;
}

std::string velmora_get_environment_variable(const char* name)
{
    if (!name || !*name) return std::string();
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool velmora_delete_environment_variable(const char* name)
{
    if (!name || !*name) return false;
    unsetenv(name);
    return true;
}

void* velmora_load_dll(const char* path)
{
    if (!path || !*path) return nullptr;
    return dlopen(path, RTLD_LAZY);
}

void* velmora_get_proc_addr(void* lib, const char* name)
{
    if (!lib || !name || !*name) return nullptr;
    return dlsym(lib, name);
}

void velmora_free_dll(void* lib)
{
    if (lib) dlclose(lib);
}

void velmora_dll_set_load_path(const char* folder)
{
    if (!folder || !*folder) return;
    std::string current = velmora_get_environment_variable("LD_LIBRARY_PATH");
    for (const std::string& entry : str_split(current.c_str(), ":")) {
        // An exact entry that is already present leaves the variable untouched, so repeated calls
        // do not grow it; "/a:/b" with "/b" stays as it is, while "/a" with "/c" becomes "/a:/c".
        if (entry == folder) return;
    }
    // An empty entry would mean the working folder: never start the list with ":".
    std::string updated = current.empty() ? std::string(folder) : current + ":" + folder;
    velmora_set_environment_variable("LD_LIBRARY_PATH", updated.c_str());
}

std::string velmora_create_guid(bool withBraces)
{
    unsigned char b[16] = {};
    // Without random bytes no GUID is made and the result is "".
    if (!FillRandom(b, sizeof(b))) return std::string();
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[40] = {};
    // 36 upper-case characters in 8-4-4-4-12 groups, plus the zero, fit in 40 bytes.
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return withBraces ? "{" + std::string(text) + "}" : std::string(text);
}

void velmora_sleep(unsigned ms) { BaseCore::Sleep(ms); }

uint64_t velmora_getticks()
{
    // The counter starts on the first call, so ticks count from then and not from process start.
    static const BaseCore::CTickCounter counter;
    return counter.ElapsedMs();
}

bool velmora_os_is64bit() { return true; }

int velmora_os_type() { return kOsTypeMac; }

std::string velmora_system_name() { return "MacOS"; }

std::string velmora_app_name()
{
    std::string path = velmora_get_executable_path();
    return path.empty() ? std::string() : velmora_extract_file_name(path.c_str());
}

std::string velmora_mac_address() { return std::string(); }

}  // namespace VelmoraBased
