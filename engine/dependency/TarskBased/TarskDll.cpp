#include "TarskBased/TarskDll.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskString.h"

namespace TarskBased {

void* load_dll(const char* path)
{
    TARSK_CHECK(path != nullptr);
    return ::dlopen(path, RTLD_LAZY);
}

void* get_proc_addr(void* hModule, const char* proc)
{
    TARSK_CHECK(proc != nullptr);
    // dlsym(nullptr) would search every loaded library instead.
    return hModule ? ::dlsym(hModule, proc) : nullptr;
}

int free_dll(void* hModule)
{
    TARSK_CHECK(hModule != nullptr);
    return ::dlclose(hModule);
}

void dll_set_load_path(const std::string& folder)
{
    const char* current = std::getenv("LD_LIBRARY_PATH");
    std::string paths = current ? current : "";
    std::vector<std::string> parts = StrSplit(paths, ":", true);
    if (std::find(parts.begin(), parts.end(), folder) != parts.end()) return;
    // An empty entry would mean the working folder: never start with one.
    paths = paths.empty() ? folder : paths + ":" + folder;
    ::setenv("LD_LIBRARY_PATH", paths.c_str(), 1);
}

}  // namespace TarskBased
