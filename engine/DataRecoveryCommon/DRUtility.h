// Small helpers of the whole engine: on-disk integers, engine time (100-ns
// ticks since 1601-01-01, the FILETIME scale), packed file-type ids, 16-bit
// text, case, size text and device names. None keeps state or takes a lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ByteSpan.h"

// Little-endian fields at any alignment; a null pointer reads as 0.
inline unsigned short BYTE2WORD(const void* bytes)
{
    return bytes ? NORV::ReadLe16(NORV::ByteSpan(static_cast<const uint8_t*>(bytes), 2), 0) : 0;
}
inline unsigned int BYTE2DWORD(const void* bytes)
{
    return bytes ? NORV::ReadLe32(NORV::ByteSpan(static_cast<const uint8_t*>(bytes), 4), 0) : 0;
}
inline unsigned long long BYTE2LONGLONG(const void* bytes)
{
    return bytes ? NORV::ReadLe64(NORV::ByteSpan(static_cast<const uint8_t*>(bytes), 8), 0) : 0;
}
// Big-endian fields at any alignment; the pointer must be valid.
inline unsigned short BIGBYTE2WORD(const void* bytes)
{
    return NORV::ReadBe16(NORV::ByteSpan(static_cast<const uint8_t*>(bytes), 2), 0);
}
inline unsigned int BIGBYTE2DWORD(const void* bytes)
{
    return NORV::ReadBe32(NORV::ByteSpan(static_cast<const uint8_t*>(bytes), 4), 0);
}
inline unsigned long long BIGBYTE2LONGLONG(const void* bytes)
{
    return NORV::ReadBe64(NORV::ByteSpan(static_cast<const uint8_t*>(bytes), 8), 0);
}

namespace NORV {

// ---- Engine time ----

// Calendar time: the packed word, then the full year.
struct tagDRVTIME_ {
    unsigned int second : 8;
    unsigned int minute : 8;
    unsigned int hour : 6;
    unsigned int day : 6;    // 1 to 31
    unsigned int month : 4;  // 1 to 12
    unsigned int year;       // 1601 or later
};
static_assert(sizeof(tagDRVTIME_) == 8, "two 32-bit words");

inline constexpr unsigned long long kTicksPerSecond = 10000000ull;
inline constexpr unsigned long long kTicksPerHour = 3600ull * kTicksPerSecond;
// Ticks of 1970-01-01 00:00:00.
inline constexpr unsigned long long kTicks1601To1970 = 116444736000000000ull;

// Ticks of t, or -1 when t names no valid time: year below 1601 or above
// 30827 (the last year whose ticks fit), month outside 1 to 12, day outside
// the month, hour above 23, minute or second above 60.
long long Get1601Time(const tagDRVTIME_& t);
// Calendar time of ticks, whole seconds; the inverse of Get1601Time. Returns 0.
int GetTimeFrom1601Tm(unsigned long long ticks, tagDRVTIME_& t);
// ticks1970 (100-ns units since 1970) as engine ticks, moved by
// (toZone - fromZone) hours.
unsigned long long Get1970to1601(unsigned long long ticks1970, int fromZone, int toZone);
// The machine's offset from UTC at that moment (daylight saving included), in ticks.
long long GetLocalUtcOffsetTicks(long long secondsSince1970);
// The present local time of this machine as ticks, millisecond precision.
void GetSystemTime2FileTime(unsigned long long* out);
// Milliseconds since 1970-01-01 UTC.
unsigned long long GetHiSystemTimes();
// Reads up to six runs of digits (year up to 4 digits, then month, day, hour,
// minute, second up to 2 each) into t, each as soon as it is read; a run too
// long ends the reading. -1 for a text shorter than 14 characters, else 0.
int GetStrTime2Tm(const std::string& text, tagDRVTIME_& t);

// ---- Packed file-type ids: up to 8 characters, the first in the lowest byte ----

inline constexpr unsigned long long kNoFileTypeName = 0;
inline constexpr unsigned long long kInvalidFileTypeId = ~0ull;

// The id of a name as its bytes stand (0 for an empty name, all ones for one
// over 8 bytes); further tags of one type carry a variant in the top byte.
constexpr unsigned long long MakeFileTypeId(std::string_view name, unsigned char variant = 0)
{
    if (name.size() > 8) return kInvalidFileTypeId;
    unsigned long long id = 0;
    for (size_t k = 0; k < name.size(); ++k)
        id |= static_cast<unsigned long long>(static_cast<unsigned char>(name[k])) << (8 * k);
    return id | (static_cast<unsigned long long>(variant) << 56);
}
unsigned long long GetFileTypeExtName(const std::string& extension);
// The lower-cased extension (1 to 8 characters after the last ".") of a UTF-8
// file name as a type id; all ones when name is null, length is below 2 or
// there is no such extension.
unsigned long long GetFileExtName(const char* name, unsigned short length);
// extension = the text after the last "." of path, case kept (empty without
// one). Returns 0.
int GetFileExtName(const std::string& path, std::string& extension);
// Base-38 index of the first count characters (letters 1 to 26 in either
// case, digits 27 to 36), modulo 2^32: 0 for the ids 0 and all ones;
// 0xFFFFFFFF when count is not 1 to 8, a character is no letter or digit, or
// the name is longer than count.
unsigned int GetIndexFromType(unsigned long long typeId, unsigned char count);

// ---- Text ----

// UTF-8 of count UTF-16 units, ending at the first zero unit; a surrogate pair
// becomes its one character, a lone surrogate stays a character of its own.
// Empty for null units or a count below 1.
std::string WordUtf16toUtf8(const unsigned short* units, int count);
// Only A to Z and a to z change.
void MakeCStringLower(std::string& text);
void MakeCStringUpper(std::string& text);
void MakeCStringLowerW(std::wstring& text);
void MakeCStringUpperW(std::wstring& text);
// The size column's text in 1024-based units ("%.2f TB" ... "%.0f B"); out
// needs 15 bytes. -1 when out is null or bytes is above limit, else 0.
int GetFileSizeStr(unsigned long long bytes, char* out, unsigned long long limit);

// ---- Device names and file-system queries ----

// The number after "/dev/disk" (also for slices: /dev/disk3s1 gives 3); -1 for
// a name under 10 characters or a number too large, 0 when no digit follows.
int GetDiskNumFromDeviceName(const std::string& name);
// The partition type a boot sector of bytesPerSector bytes names (0x07 NTFS,
// 0xFD exFAT, 0x0B FAT32, 0 none), and the file-system code of a partition
// type (7, 253, 12; 0 none), so that found volumes open through the registry.
int GetFileSystemTypeFromBoot(long long fd, unsigned long long sector, unsigned int bytesPerSector,
                              const unsigned char* bootSector);
int GetFileSystemFromPartitionType(int partitionType);

}  // namespace NORV
