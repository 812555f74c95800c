// Environment, dynamic libraries, identifiers, sleeping and ticks, and the
// identity of the operating system as the interface reports it.
#pragma once

#include <cstdint>
#include <string>

namespace VelmoraBased {

// The time-out value that means "no limit" for every timed wait of this library.
constexpr unsigned kVelmoraInfinite = 0xFFFFFFFFu;

// Sets and overwrites; false for a null or empty name or value, or when refused.
bool velmora_set_environment_variable(const char* name, const char* value);
// "" when unset.
std::string velmora_get_environment_variable(const char* name);
// False only for a null or empty name.
bool velmora_delete_environment_variable(const char* name);

// Lazy binding; null on failure.
void* velmora_load_dll(const char* path);
void* velmora_get_proc_addr(void* lib, const char* name);
void velmora_free_dll(void* lib);
// Adds folder to "LD_LIBRARY_PATH" unless it is already one of its entries.
void velmora_dll_set_load_path(const char* folder);

// A random UUID in its 36-character hyphenated form, in braces when asked.
std::string velmora_create_guid(bool withBraces);

void velmora_sleep(unsigned ms);
// Milliseconds since the first call in the process (which returns 0); monotonic.
uint64_t velmora_getticks();

// The identity the maker's servers expect: a 64-bit macOS.
bool velmora_os_is64bit();
int velmora_os_type();
std::string velmora_system_name();
// The file name of the running executable; "" when it cannot be told.
std::string velmora_app_name();
// Always "": no hardware address is reported from here.
std::string velmora_mac_address();

}  // namespace VelmoraBased
