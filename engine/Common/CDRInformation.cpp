/*
 * Implements the information store over four id-keyed maps and one custom blob. Buffer reads
 * return 0 on success, the byte count needed when the buffer is too small, or -1 for a bad
 * argument, an unknown kind or an absent id. WriteInfoByType picks a map by kind and decodes
 * numbers by their byte length, and every map change runs inside GuardedWrite.
 */
#include "Common/CDRInformation.h"

#include <cstdint>
#include <cstring>

#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

constexpr int kNumberBytes = 8;

bool IsFloating(eBasicInfoType kind) { return kind == kBasicInfoFloat || kind == kBasicInfoDouble; }

// Only the enum values from kBasicInfoBlob through kBasicInfoText pass; any other kind makes reads
// return -1 and writes return false.
bool IsKnownKind(eBasicInfoType kind) { return kind >= kBasicInfoBlob && kind <= kBasicInfoText; }

// Copies bytes the caller asked for: 0, or the length needed when the buffer is smaller.
template <class Bytes>
int CopyStored(const Bytes& stored, void* buffer, int bufferLength)
{
    // Example: a 10-byte value and a 4-byte buffer return 10 and copy nothing; a 10-byte buffer
    // gets all 10 bytes with no terminator added and returns 0.
    const int length = static_cast<int>(stored.size());
    if (bufferLength < length) return length;
    std::memcpy(buffer, stored.data(), stored.size());
    return 0;
}

template <class Map>
const typename Map::mapped_type* Find(const Map& map, int id)
{
    auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

// A value of the caller's bytes, which need no alignment.
template <class T>
T ReadValue(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// Runs a write; a failure (out of memory) lands in the thread's record and the
// store keeps its earlier value.
template <class Body>
bool GuardedWrite(Body&& body)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        body();
        return true;
    });
}

}  // namespace

const char* CDRInformation::ReadInfoByType(int id, int& length)
{
    const std::string* text = Find(m_texts, id);
    // The pointer is into the map's own string and lasts until that id's text is replaced; an
    // absent id leaves length untouched.
    if (!text) return nullptr;
    length = static_cast<int>(text->size());
    return text->c_str();
}

int CDRInformation::ReadInfoByType(int id, eBasicInfoType kind, void* buffer, int bufferLength)
{
    if (!buffer || bufferLength <= 0 || !IsKnownKind(kind)) return -1;
    if (kind == kBasicInfoBlob) {
        const std::vector<unsigned char>* blob = Find(m_blobs, id);
        return blob && !blob->empty() ? CopyStored(*blob, buffer, bufferLength) : -1;
    }
    if (kind == kBasicInfoText) {
        const std::string* text = Find(m_texts, id);
        return text ? CopyStored(*text, buffer, bufferLength) : -1;
    }
    // Both float and double kinds read the one stored double, so a value written as a 4-byte float
    // comes back as 8 bytes.
    if (IsFloating(kind)) {
        const double* value = Find(m_doubles, id);
        if (!value) return -1;
        if (bufferLength < kNumberBytes) return kNumberBytes;
        std::memcpy(buffer, value, kNumberBytes);
        return 0;
    }
    const long long* value = Find(m_integers, id);
    if (!value) return -1;
    if (bufferLength < kNumberBytes) return kNumberBytes;
    // Integers need exactly 8 bytes: a 16-byte buffer fails with -1, where a double would be
    // copied into it.
    if (bufferLength > kNumberBytes) return -1;
    std::memcpy(buffer, value, kNumberBytes);
    return 0;
}

bool CDRInformation::WriteInfoByType(int id, eBasicInfoType kind, const void* data, int length)
{
    if (!data || length <= 0 || !IsKnownKind(kind)) return false;
    if (kind == kBasicInfoBlob) return AddNode(id, data, length);
    if (kind == kBasicInfoText) {
        // Never past `length`, even when the caller's text has no zero.
        const char* text = static_cast<const char*>(data);
        return GuardedWrite([&] { m_texts[id] = std::string(text, strnlen(text, static_cast<size_t>(length))); });
    }
    if (IsFloating(kind)) return WriteFloating(id, data, length);
    return WriteInteger(id, data, length);
}

int CDRInformation::GetCustomInfo(void* buffer, int bufferLength)
{
    if (!buffer || bufferLength <= 0 || m_custom.empty()) return -1;
    return CopyStored(m_custom, buffer, bufferLength);
}

bool CDRInformation::SetCustomInfo(const void* data, int length)
{
    if (!data || length == 0) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A write of the same length overwrites in place with no allocation, so it cannot fail.
    if (length > 0 && m_custom.size() == static_cast<size_t>(length)) {
        std::memcpy(m_custom.data(), bytes, m_custom.size());
        return true;
    }
    // Any other length frees the old blob first, so a negative length or a failed allocation
    // leaves no custom blob at all.
    std::vector<unsigned char>().swap(m_custom);
    if (length < 0) return false;
    return GuardedWrite([&] { m_custom.assign(bytes, bytes + length); });
}

void CDRInformation::AddNode(int id, long long value)
{
    GuardedWrite([&] { m_integers[id] = value; });
}

void CDRInformation::AddNodeDb(int id, double value)
{
    GuardedWrite([&] { m_doubles[id] = value; });
}

void CDRInformation::AddNode(int id, const std::string& text)
{
    GuardedWrite([&] {
        // The copy is built before the map is touched, so running out of memory while copying
        // leaves the id's earlier text.
        std::string copy = text;
        m_texts[id] = std::move(copy);
    });
}

bool CDRInformation::AddNode(int id, const void* data, int length)
{
    if (!data || length <= 0) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    return GuardedWrite([&] {
        std::vector<unsigned char> copy(bytes, bytes + length);
        m_blobs[id] = std::move(copy);
    });
}

bool CDRInformation::WriteInteger(int id, const void* data, int length)
{
    // Shorter integers are unsigned: one byte 0xFF is 255, not -1.
    long long value = 0;
    // Example: two bytes FF FF store 65535, eight bytes all FF store -1, and a length of 3 returns
    // false without writing.
    switch (length) {
    case 1: value = ReadValue<uint8_t>(data); break;
    case 2: value = ReadValue<uint16_t>(data); break;
    case 4: value = ReadValue<uint32_t>(data); break;
    case 8: value = ReadValue<int64_t>(data); break;
    default: return false;
    }
    return GuardedWrite([&] { m_integers[id] = value; });
}

bool CDRInformation::WriteFloating(int id, const void* data, int length)
{
    double value = 0.0;
    if (length == sizeof(float)) {
        value = ReadValue<float>(data);
    } else if (length == sizeof(double)) {
        value = ReadValue<double>(data);
    } else {
        return false;
    }
    return GuardedWrite([&] { m_doubles[id] = value; });
}

}  // namespace NORV
