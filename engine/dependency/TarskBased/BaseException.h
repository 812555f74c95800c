// The engine's one exception type; also an exception record.
#pragma once

#include <string>

#include "vessgrid/vessgrid.h"

// Owns copies of its message and source file, so a thrown object stays valid after the caller's
// strings are gone; being copyable, it can be thrown and caught by value, and through
// ITarskException it also serves as a record.
class CBaseException : public ITarskException {
public:
    CBaseException(int code, const char* msg, int line, const char* file);
    explicit CBaseException(ITarskException* other);
    CBaseException(const CBaseException& other);
    CBaseException& operator=(const CBaseException& other);
    ~CBaseException() = default;

    int GetExceptionCode() override { return m_code; }
    const char* GetExceptionMsg() override { return m_msg.c_str(); }
    const char* GetExceptionSource(int* line) override;
    void SetException(int code, const char* msg, int line, const char* file) override;
    void Clear() override;
    void Copy(ITarskException* other) override;

    // Usable on a const object, such as one caught by const reference.
    int GetCode() const { return m_code; }
    const char* GetMsg() const { return m_msg.c_str(); }
    int GetLine() const { return m_line; }
    const char* GetFile() const { return m_file.c_str(); }

private:
    int m_code = 0;
    std::string m_msg;
    int m_line = 0;
    std::string m_file;
};

// Raises a CBaseException that records where it was raised.
#define TARSK_THROW(code, msg) throw CBaseException((code), (msg), __LINE__, __FILE__)
