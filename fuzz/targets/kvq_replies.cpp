// A server reply as each services-client task reads it, and as the opened
// credential text of the sealed task.
#include <memory>
#include <string>

#include "CDataTrackSetting.h"
#include "CKVQGetAdInfoTask.h"
#include "CKVQGetOssInfoTask.h"
#include "CKVQLoginReportTask.h"
#include "CKVQOpenHomePageTask.h"
#include "CKVQQueryShareCodeTask.h"
#include "CKVQStartRecordTask.h"
#include "CKVUninstallReasonTask.h"

namespace {

// Parse gives the whole input to the task's ParseData and then calls Release. Each task is created
// with new by the caller and must not be used after this call.
template <typename Task>
void Parse(Task* task, const uint8_t* data, size_t size)
{
    task->ParseData(data, static_cast<int>(size));
    task->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One setting object is shared by every task below.
    const CDataTrackSetting setting(nullptr, "key");
    Parse(new CKVQGetAdInfoTask(setting, nullptr, nullptr), data, size);
    Parse(new CKVQLoginReportTask(setting), data, size);
    Parse(new CKVUninstallReasonTask(setting, "key"), data, size);
    Parse(new CKVQQueryShareCodeTask(setting, nullptr, "a", "b", "p", false), data, size);
    Parse(new CKVQStartRecordTask(setting, nullptr, "a", "b"), data, size);
    Parse(new CKVQOpenHomePageTask(setting, nullptr), data, size);
    // The credentials task reads the input as opened reply text first. The same object is then
    // parsed as a server reply, and Parse releases it.
    auto* credentials = new CKVQGetOssInfoTask(setting, "key", "user", nullptr, nullptr);
    credentials->ReadOpenedReply(std::string(reinterpret_cast<const char*>(data), size));
    Parse(credentials, data, size);
    return 0;
}
