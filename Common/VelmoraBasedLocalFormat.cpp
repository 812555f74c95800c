// The local-text conversions and str_format. They live apart from the rest of
// the codec and string functions because the first-generation settings library
// exports its own versions of these three and builds the rest from here.
#include <cstdarg>
#include <cstdio>

#include "VelmoraBasedCheck.h"
#include "VelmoraBasedCodec.h"
#include "VelmoraBasedString.h"

namespace VelmoraBased {

namespace {

// The zeroed buffer str_format formats into; the result holds one byte less.
constexpr size_t kFormatBytes = 4096;

}  // namespace

std::string local_2_utf8(const char* pText)
{
    VELMORA_CHECK(pText);
    return pText;
}

std::string utf8_2_local(const char* pText)
{
    VELMORA_CHECK(pText);
    return pText;
}

std::string str_format(const char* format, ...)
{
    if (!format) return std::string();
    char text[kFormatBytes] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

}  // namespace VelmoraBased
