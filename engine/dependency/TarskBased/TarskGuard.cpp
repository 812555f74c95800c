/*
 * Turns a caught exception into the calling thread's record and renders that record as text.
 * RecordCaughtException rethrows the active exception to sort it. An engine exception is copied
 * whole. A standard exception keeps its what() text under 10021015. Anything else becomes 10021008
 * "Unknown exception". The last two also carry the place that Guarded passed in.
 */
#include "TarskBased/TarskGuard.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "Core/CoreCheck.h"
#include "TarskBased/TarskErrors.h"

namespace TarskBased {

void RecordCaughtException(SourcePlace where) noexcept
{
    ITarskException* record = GetTarskException();
    try {
        throw;
    } catch (CBaseException& e) {
        record->Copy(&e);
    } catch (const std::exception& e) {
        record->SetException(kErrStdException, e.what(), where.line, where.file);
    } catch (...) {
        record->SetException(kErrGeneral, "Unknown exception", where.line, where.file);
    }
}

std::string GetLastTarskExpAsText()
{
    ITarskException* record = GetTarskException();
    // Code 0 means the record holds no error, so the text is empty.
    if (record->GetExceptionCode() == 0) return std::string();
    int line = 0;
    std::string file = record->GetExceptionSource(&line);
    return "[!!! Exception Code: " + std::to_string(record->GetExceptionCode()) + "\n" +
           "Msg: " + record->GetExceptionMsg() + "\n" + "File: " + file + "\n" + "Line: " + std::to_string(line) +
           " !!!]";
}

std::string FormatTarskExp(const CBaseException& e, std::string format)
{
    std::string path = e.GetFile();
    std::string::size_type slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char buffer[256] = {};
    // snprintf cuts longer output to 255 bytes plus the terminator.
    std::snprintf(buffer, sizeof(buffer), format.c_str(), name.c_str(), e.GetLine(), e.GetMsg());
    return buffer;
}

void FailCheck(const char* what, const char* file, int line) noexcept { BaseCore::FailCheck(what, file, line); }

}  // namespace TarskBased
