// Packed file-type ids and their short-name index.
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

constexpr size_t kMaxTypeNameChars = 8;
constexpr unsigned kNoIndex = 0xFFFFFFFFu;

// Byte k of the packed id, counted from the lowest byte; k is a character position, so 0 is the
// first character.
unsigned char ByteOf(unsigned long long typeId, unsigned k) { return static_cast<unsigned char>(typeId >> (8 * k)); }

// Letters 1 to 26 (case ignored), digits 27 to 36, anything else 0.
unsigned IndexDigit(unsigned char c)
{
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= '0' && c <= '9') return c - '0' + 27;
    return 0;
}

}  // namespace

// Case is kept here, unlike in the name-based overload. An empty extension gives 0, and one over 8
// bytes gives all ones.
unsigned long long GetFileTypeExtName(const std::string& extension) { return MakeFileTypeId(extension); }

unsigned long long GetFileExtName(const char* name, unsigned short length)
{
    if (!name || length < 2) return kInvalidFileTypeId;
    // Works on the wide form so that the last dot and the number of characters after it are
    // counted in characters, not UTF-8 bytes. The length parameter only gates the call; it does
    // not bound the text, which is read up to its zero.
    const std::wstring wide = TarskBased::utf8_to_wide(name);
    const size_t dot = wide.rfind(L'.');
    if (dot == std::wstring::npos) return kInvalidFileTypeId;
    const size_t chars = wide.size() - dot - 1;
    if (chars == 0 || chars > kMaxTypeNameChars) return kInvalidFileTypeId;
    unsigned long long id = 0;
    for (size_t k = 0; k < chars; ++k) {
        wchar_t c = wide[dot + 1 + k];
        if (c >= L'A' && c <= L'Z') c += L'a' - L'A';
        // Only the low 8 bits of each character are packed. For example, "PIC.Jpg" gives the bytes
        // 'j' 0x6A, 'p' 0x70 and 'g' 0x67, so the id is 0x67706A.
        id |= static_cast<unsigned long long>(c & 0xFF) << (8 * k);
    }
    return id;
}

int GetFileExtName(const std::string& path, std::string& extension)
{
    const size_t dot = path.rfind('.');
    extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    return 0;
}

unsigned int GetIndexFromType(unsigned long long typeId, unsigned char count)
{
    // The two special ids are answered before count is checked, so they give 0 even when count is
    // out of range.
    if (typeId == kNoFileTypeName || typeId == kInvalidFileTypeId) return 0;
    if (count < 1 || count > kMaxTypeNameChars) return kNoIndex;
    // The byte just past count must be zero, so the name has exactly count characters. With count
    // 8 no byte is left to test, and a variant in the top byte is read as the eighth character.
    if (count < kMaxTypeNameChars && ByteOf(typeId, count) != 0) return kNoIndex;
    unsigned int index = 0;
    unsigned int weight = 1;
    for (unsigned k = 0; k < count; ++k) {
        const unsigned digit = IndexDigit(ByteOf(typeId, k));
        // Lowest character first, each weighted by a further power of 38. For example, "jpg" with
        // count 3 gives 10 + 16·38 + 7·1444 = 10726.
        if (digit == 0) return kNoIndex;
        index += digit * weight;  // wraps modulo 2^32 for long names
        weight *= 38;
    }
    return index;
}

}  // namespace NORV
