/*
 * Implements the exception record: SetException stores owned copies of its strings, Copy pulls
 * another record's fields through the ITarskException getters, and WithSystemError builds message
 * text from an errno value.
 */
#include "TarskBased/BaseException.h"

#include <cstring>

#include "TarskBased/TarskErrors.h"

CBaseException::CBaseException(int code, const char* msg, int line, const char* file)
{
    SetException(code, msg, line, file);
}

CBaseException::CBaseException(ITarskException* other) { Copy(other); }

CBaseException::CBaseException(const CBaseException& other) = default;
CBaseException& CBaseException::operator=(const CBaseException& other) = default;

const char* CBaseException::GetExceptionSource(int* line)
{
    if (line) *line = m_line;
    return m_file.c_str();
}

void CBaseException::SetException(int code, const char* msg, int line, const char* file)
{
    m_code = code;
    // A null message or file is stored as an empty string, so the getters never return null.
    m_msg = msg ? msg : "";
    m_line = line;
    m_file = file ? file : "";
}

void CBaseException::Clear()
{
    // The source of the last error stays: only the code and message reset.
    m_code = 0;
    m_msg.clear();
}

void CBaseException::Copy(ITarskException* other)
{
    // A null source, or a copy onto itself, leaves the record as it is.
    if (!other || other == this) return;
    int line = 0;
    // Each field is copied out before SetException, so nothing rests on how long the other record
    // keeps the pointers its getters return.
    std::string file = other->GetExceptionSource(&line);
    int code = other->GetExceptionCode();
    std::string msg = other->GetExceptionMsg();
    SetException(code, msg.c_str(), line, file.c_str());
}

namespace TarskBased {

std::string WithSystemError(const std::string& operation, int err)
{
    char text[256] = {};
    const char* reason = strerror_r(err, text, sizeof(text));
    return operation + ": errno: " + std::to_string(err) + " " + reason;
}

}  // namespace TarskBased
