/*
 * Keeps one exception record per thread. GetTarskException creates the calling thread's record on
 * first use, and ReleaseTarskException frees it, so the next call starts from zero. Each record
 * holds a code, a message, a source line and a file name.
 */
#include "vessgrid/vessgrid.h"

#include <memory>
#include <string>

namespace {

class CTarskExceptionRecord final : public ITarskException {
public:
    int GetExceptionCode() override { return m_code; }
    const char* GetExceptionMsg() override { return m_msg.c_str(); }
    const char* GetExceptionSource(int* line) override
    {
        if (line) *line = m_line;
        return m_file.c_str();
    }
    void SetException(int code, const char* msg, int line, const char* file) override
    {
        m_code = code;
        // A null message or file is stored as "", so the getters never return null.
        m_msg = msg ? msg : "";
        m_line = line;
        m_file = file ? file : "";
    }
    void Clear() override
    {
        // Only the code and the message are reset; the source line and file stay until the next
        // SetException.
        m_code = 0;
        m_msg.clear();
    }
    void Copy(ITarskException* other) override
    {
        if (!other || other == this) return;
        int line = 0;
        // Copy the file text first: other's strings may change under SetException.
        std::string file = other->GetExceptionSource(&line);
        int code = other->GetExceptionCode();
        std::string msg = other->GetExceptionMsg();
        SetException(code, msg.c_str(), line, file.c_str());
    }

private:
    int m_code = 0;
    std::string m_msg;
    int m_line = 0;
    std::string m_file;
};

// Being thread_local, each thread's record is also destroyed when that thread ends.
thread_local std::unique_ptr<CTarskExceptionRecord> t_record;

}  // namespace

ITarskException* GetTarskException()
{
    if (!t_record) t_record = std::make_unique<CTarskExceptionRecord>();
    return t_record.get();
}

void ReleaseTarskException() { t_record.reset(); }
