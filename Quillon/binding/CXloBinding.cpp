/*
 * Loads the telemetry library from the executable's folder and binds its exported functions into a
 * table that the wrappers call through. LoadFrom accepts only a bare file name and opens it
 * through CTrustedFile. It then hands dlopen a /proc/self/fd path under a name never used before,
 * so the library mapped is the file that was checked. Bind resolves every symbol by name and
 * stores the table only when all resolve. m_bound gates every wrapper, which otherwise answers
 * null, 0, kNoLibrary or nothing. ProcessXloBinding gives the single process-wide instance, and
 * the set of used names is guarded by a mutex.
 */
#include "CXloBinding.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>

#include <mutex>
#include <set>
#include <vector>

#include "CTrustedFile.h"
#include "Core/UniqueFd.h"
#include "VelmoraBasedFile.h"

namespace quillon {

namespace {

// Used when the caller passes a null or empty name.
constexpr char kDefaultLibraryName[] = "xlo2_0.dll";
// The answer of the int wrappers while nothing is bound; SetMidVersion answers 0 instead.
constexpr int kNoLibrary = -4;
// Descriptors tried before the load gives up.
constexpr int kMaxDescriptorTries = 64;

// The path through which this process reaches its own descriptor, e.g. fd 7 gives
// "/proc/self/fd/7".
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Descriptor names this process has handed to dlopen. A name under which
// dlopen found a library loaded already stays that library's further name,
// which dl_iterate_phdr does not show, and dlopen hands it back for the name
// ever after.
std::mutex s_namesLock;
// Only grows and is only touched under s_namesLock; no entry is ever removed.
std::set<std::string> s_namesUsed;

bool NameTaken(const std::string& name)
{
    // A name recorded here counts as taken even when no loaded object reports it.
    if (s_namesUsed.count(name) != 0) return true;
    struct tagSearch {
        const std::string& name;
        bool found;
    } search{name, false};
    // The callback returns 0 so every loaded object is visited, and it compares each one's
    // reported name with the candidate.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* searching = static_cast<tagSearch*>(data);
            // Objects without a name are skipped.
            if (info->dlpi_name != nullptr && searching->name == info->dlpi_name) searching->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// The lowest descriptor number from `number` on whose name is not taken.
int FirstUntakenFrom(int number)
{
    while (NameTaken(DescriptorPath(number))) ++number;
    // Can run past the descriptor limit; fcntl then fails below and the load ends.
    return number;
}

// Loads the checked file through its descriptor. dlopen hands back whatever
// library is known under the same name, and "/proc/self/fd/N" named what N
// held back then: the file goes in under a name no library was ever loaded
// or looked for under.
void* LoadThrough(int fd)
{
    // One lock covers the check, the record and the dlopen, so two loads cannot pick the same
    // untaken name.
    const std::lock_guard<std::mutex> lock(s_namesLock);
    std::vector<BaseCore::CUniqueFd> copies;
    // Each try either loads or moves to a duplicate with a higher number; a negative fd means the
    // duplicate failed, and after 64 tries nothing loads.
    for (int tries = 0; tries < kMaxDescriptorTries && fd >= 0; ++tries) {
        const std::string name = DescriptorPath(fd);
        if (!NameTaken(name)) {
            // Recorded before dlopen, even if dlopen then fails, since the name was still looked
            // up.
            s_namesUsed.insert(name);
            // RTLD_LOCAL keeps the library's symbols out of global lookup, and RTLD_LAZY resolves
            // functions on first call.
            return dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
        }
        // F_DUPFD_CLOEXEC gives the lowest free descriptor at or above the untaken number, and
        // that one may itself be taken, so the loop checks again. Example: fd 5 is taken and 6 is
        // too, so the copy asks for 7 or above. The copies stay open until return, so their
        // numbers are not reused by the next dup.
        copies.emplace_back(fcntl(fd, F_DUPFD_CLOEXEC, FirstUntakenFrom(fd + 1)));
        fd = copies.back().Get();
    }
    return nullptr;
}

template <class Function>
bool BindOne(const CXloBinding::Resolver& resolve, const char* name, Function& target)
{
    // The resolver's object pointer is cast to the function type; a null answer leaves target null
    // and returns false, which stops the && chain in Bind at the first missing name.
    target = reinterpret_cast<Function>(resolve(name));
    return target != nullptr;
}

// Keeps the low 16 bits: 70000 becomes 4464, and -1 becomes 65535.
unsigned short Port16(int port) { return static_cast<unsigned short>(port & 0xFFFF); }

}  // namespace

void CXloBinding::Load(const char* fileName)
{
    const std::string executable = VelmoraBased::velmora_get_executable_path();
    // Without the executable's path nothing loads and the binding stays as it was.
    if (executable.empty()) return;
    LoadFrom(VelmoraBased::velmora_extract_file_path(executable.c_str()), fileName);
}

void CXloBinding::LoadFrom(const std::string& folder, const char* fileName)
{
    // Once a library is open or a table is bound, whether by a load or by a direct Bind, further
    // loads do nothing.
    if (m_library != nullptr || m_bound) return;
    const std::string name = fileName != nullptr && *fileName != '\0' ? fileName : kDefaultLibraryName;
    // Only a file in the program's own folder that nobody else could have
    // placed is ever loaded, and what loads is the file that was checked:
    // the program may run as root.
    if (name.find('/') != std::string::npos) return;
    const std::string path = VelmoraBased::velmora_include_path_backslash(folder.c_str()) + name;
    const xlo::CTrustedFile file = xlo::CTrustedFile::Open(path, xlo::eTrustedUse::Read);
    // An untrusted file stops here, before any descriptor reaches dlopen.
    if (!file.IsTrusted()) return;
    // file keeps its descriptor open across the dlopen, since it lives until this function ends.
    void* library = LoadThrough(file.Descriptor());
    if (library == nullptr) return;
    // Kept even if Bind then fails, so IsLoaded stays true and later loads are refused while the
    // functions stay unbound.
    m_library = library;
    // The resolver captures the handle, so each symbol is looked up in this library only.
    Bind([library](const char* symbol) { return dlsym(library, symbol); });
}

bool CXloBinding::Bind(const Resolver& resolve)
{
    // Filled as a local copy so that a partial bind never reaches m_fn.
    tagFunctions fn;
    // A library lacking any of them is a broken installation: no telemetry.
    const bool all =
        BindOne(resolve, "xloBuildHttpData", fn.buildHttpData) && BindOne(resolve, "xloEncryptData", fn.encryptData) &&
        BindOne(resolve, "xloDecryptData", fn.decryptData) && BindOne(resolve, "xloDataFree", fn.dataFree) &&
        BindOne(resolve, "xloOpenUrl", fn.openUrl) && BindOne(resolve, "xloMid", fn.mid) &&
        BindOne(resolve, "xloSetMidVersion", fn.setMidVersion) && BindOne(resolve, "xloSetApplyKey", fn.setApplyKey) &&
        BindOne(resolve, "xloSetAppInfo", fn.setAppInfo) &&
        BindOne(resolve, "xloSetPubCertificate", fn.setPubCertificate) &&
        BindOne(resolve, "xloSetPriCcertificate", fn.setPriCcertificate) &&
        BindOne(resolve, "xloSetHostInfo", fn.setHostInfo) && BindOne(resolve, "xloSetSensorUrl", fn.setSensorUrl) &&
        BindOne(resolve, "xloSetDumpTimeStmp", fn.setDumpTimeStmp) &&
        BindOne(resolve, "xloSetSensorHostInfo", fn.setSensorHostInfo) &&
        BindOne(resolve, "xloSetNetProtocol", fn.setNetProtocol) &&
        BindOne(resolve, "xloSetURLVersion", fn.setURLVersion) &&
        BindOne(resolve, "xloEnableSandbox", fn.enableSandbox) &&
        BindOne(resolve, "xloEnableCrashReport", fn.enableCrashReport) && BindOne(resolve, "xloCreate", fn.create) &&
        BindOne(resolve, "xloFree", fn.free) && BindOne(resolve, "xloCLTCreate", fn.cltCreate) &&
        BindOne(resolve, "xloCLTWriteInt", fn.cltWriteInt) &&
        BindOne(resolve, "xloCLTSensorWriteFloatProperties", fn.cltWriteFloat) &&
        BindOne(resolve, "xloCLTWriteData", fn.cltWriteData) &&
        BindOne(resolve, "xloCLTSensorWriteEvent", fn.cltWriteEvent) &&
        BindOne(resolve, "xloCLTSensorWriteIntProperties", fn.cltWriteIntProperty) &&
        BindOne(resolve, "xloCLTSensorWriteBoolProperties", fn.cltWriteBoolProperty) &&
        BindOne(resolve, "xloCLTSensorWriteStringProperties", fn.cltWriteStringProperty) &&
        BindOne(resolve, "xloCLTSensorWriteListProperties", fn.cltWriteListProperty) &&
        BindOne(resolve, "xloCLTCommit", fn.cltCommit) && BindOne(resolve, "xloCLTFree", fn.cltFree) &&
        BindOne(resolve, "xloSetSensorDistinctID", fn.setSensorDistinctID) &&
        BindOne(resolve, "xloSetSensorProperty", fn.setSensorProperty) &&
        BindOne(resolve, "xloBindDistinctID", fn.bindDistinctID);
    // m_fn changes only when every name resolved, but m_bound is set either way. A failed Bind
    // after a successful one therefore keeps the old table yet turns every wrapper off.
    if (all) m_fn = fn;
    m_bound = all;
    return all;
}

char* CXloBinding::BuildHttpData(const char* path, const void* body, int length, int* outLength, const char* host,
                                 const char* urlVersion, const char* file) const
{
    // Each wrapper checks m_bound first, and m_bound is true only right after a full table was
    // stored, so no call goes through a null entry.
    if (!m_bound) return nullptr;
    return m_fn.buildHttpData(path, static_cast<const char*>(body), length, outLength, host, urlVersion, file);
}

char* CXloBinding::DecryptData(const void* data, int length, int* outLength) const
{
    return m_bound ? m_fn.decryptData(static_cast<const char*>(data), length, outLength) : nullptr;
}

void CXloBinding::DataFree(void* buffer) const
{
    if (m_bound) m_fn.dataFree(buffer);
}

// Null while unbound, so a caller must check it before reading the text.
const char* CXloBinding::Mid() const { return m_bound ? m_fn.mid() : nullptr; }

int CXloBinding::SetMidVersion(int version) const
{
    // The version reaches the library as unsigned, so -1 arrives as the largest unsigned value.
    return m_bound ? m_fn.setMidVersion(static_cast<unsigned>(version)) : 0;
}

int CXloBinding::SetApplyKey(const char* id, const char* key) const
{
    return m_bound ? m_fn.setApplyKey(id, key) : kNoLibrary;
}

int CXloBinding::SetAppInfo(const char* clientType, const char* packageName, const char* version) const
{
    return m_bound ? m_fn.setAppInfo(clientType, packageName, version) : kNoLibrary;
}

int CXloBinding::SetPubCertificate(const char* key) const { return m_bound ? m_fn.setPubCertificate(key) : kNoLibrary; }

int CXloBinding::SetPriCcertificate(const char* key) const
{
    return m_bound ? m_fn.setPriCcertificate(key) : kNoLibrary;
}

int CXloBinding::SetHostInfo(const char* host, int port) const
{
    // The caller's int port is not range-checked; Port16 cuts it to 16 bits here and in
    // SetSensorHostInfo.
    return m_bound ? m_fn.setHostInfo(host, Port16(port)) : kNoLibrary;
}

int CXloBinding::SetSensorUrl(const char* path) const { return m_bound ? m_fn.setSensorUrl(path) : kNoLibrary; }

int CXloBinding::SetDumpTimeStmp(const char* stamp) const { return m_bound ? m_fn.setDumpTimeStmp(stamp) : kNoLibrary; }

int CXloBinding::SetSensorHostInfo(const char* host, int port) const
{
    return m_bound ? m_fn.setSensorHostInfo(host, Port16(port)) : kNoLibrary;
}

int CXloBinding::SetNetProtocol(const char* protocol) const
{
    return m_bound ? m_fn.setNetProtocol(protocol) : kNoLibrary;
}

int CXloBinding::SetURLVersion(const char* prefix) const { return m_bound ? m_fn.setURLVersion(prefix) : kNoLibrary; }

int CXloBinding::EnableSandbox() const { return m_bound ? m_fn.enableSandbox() : kNoLibrary; }

// While unbound, *client is not written, so the caller's pointer keeps whatever value it had.
int CXloBinding::Create(__xloHandle** client) const { return m_bound ? m_fn.create(client) : kNoLibrary; }

void CXloBinding::Free(__xloHandle* client) const
{
    // Free and the other void wrappers do nothing while unbound.
    if (m_bound) m_fn.free(client);
}

int CXloBinding::CLTCreate(__xloHandle* client, __xloCltType type, __xloCLTHandle** record) const
{
    // As with Create, *record is left unwritten while unbound.
    return m_bound ? m_fn.cltCreate(client, type, record) : kNoLibrary;
}

int CXloBinding::CLTWriteInt(__xloCLTHandle* record, __xloCltParamType key, int value) const
{
    return m_bound ? m_fn.cltWriteInt(record, key, value) : kNoLibrary;
}

int CXloBinding::CLTWriteData(__xloCLTHandle* record, __xloCltParamType key, const void* data, int length) const
{
    return m_bound ? m_fn.cltWriteData(record, key, data, length) : kNoLibrary;
}

int CXloBinding::CLTSensorWriteEvent(__xloCLTHandle* record, const char* name, long trackId) const
{
    return m_bound ? m_fn.cltWriteEvent(record, name, trackId) : kNoLibrary;
}

int CXloBinding::CLTSensorWriteInt(__xloCLTHandle* record, const char* key, int value) const
{
    return m_bound ? m_fn.cltWriteIntProperty(record, key, value) : kNoLibrary;
}

int CXloBinding::CLTSensorWriteFloat(__xloCLTHandle* record, const char* key, float value) const
{
    return m_bound ? m_fn.cltWriteFloat(record, key, value) : kNoLibrary;
}

int CXloBinding::CLTSensorWriteBool(__xloCLTHandle* record, const char* key, bool value) const
{
    return m_bound ? m_fn.cltWriteBoolProperty(record, key, value) : kNoLibrary;
}

int CXloBinding::CLTSensorWriteString(__xloCLTHandle* record, const char* key, const char* value) const
{
    return m_bound ? m_fn.cltWriteStringProperty(record, key, value) : kNoLibrary;
}

int CXloBinding::CLTSensorWriteList(__xloCLTHandle* record, const char* key, const char* packed, const int* lengths,
                                    int count) const
{
    // packed, lengths and count pass through unchanged; nothing here checks count against the
    // arrays.
    return m_bound ? m_fn.cltWriteListProperty(record, key, packed, lengths, count) : kNoLibrary;
}

int CXloBinding::CLTCommit(__xloCLTHandle* record) const { return m_bound ? m_fn.cltCommit(record) : kNoLibrary; }

void CXloBinding::CLTFree(__xloCLTHandle* record) const
{
    if (m_bound) m_fn.cltFree(record);
}

int CXloBinding::SetSensorDistinctID(const char* id) const
{
    return m_bound ? m_fn.setSensorDistinctID(id) : kNoLibrary;
}

int CXloBinding::SetSensorProperty(const char* name, const char* value) const
{
    return m_bound ? m_fn.setSensorProperty(name, value) : kNoLibrary;
}

int CXloBinding::BindDistinctID(const char* originalId, const char* newId) const
{
    return m_bound ? m_fn.bindDistinctID(originalId, newId) : kNoLibrary;
}

CXloBinding& ProcessXloBinding()
{
    // Built on the first call and destroyed at exit; nothing calls dlclose, so the library stays
    // mapped.
    static CXloBinding binding;
    return binding;
}

}  // namespace quillon
