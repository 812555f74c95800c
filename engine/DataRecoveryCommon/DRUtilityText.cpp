// 16-bit text, case, size text and device names.
#include <cstdio>
#include <cstring>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskString.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

constexpr size_t kDeviceNamePrefixChars = 9;  // "/dev/disk"
constexpr size_t kSizeTextBytes = 15;         // 14 characters and the zero

bool IsHighSurrogate(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool IsLowSurrogate(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

template <class Text>
void ChangeAsciiCase(Text& text, bool toUpper)
{
    for (auto& c : text) {
        if (toUpper && c >= 'a' && c <= 'z') c -= 'a' - 'A';
        if (!toUpper && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    }
}

}  // namespace

std::string WordUtf16toUtf8(const unsigned short* units, int count)
{
    if (!units || count <= 0) return std::string();
    std::wstring wide;
    wide.reserve(static_cast<size_t>(count));
    // Stops at count or at the first zero unit, whichever comes first, so the units need not end
    // in a zero when count is exact.
    for (int i = 0; i < count && units[i] != 0; ++i) {
        const unsigned short unit = units[i];
        // A pair read unit by unit would give two invalid UTF-8 sequences
        // instead of the one character a name on disk holds.
        if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            // For example, the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // which the platform's 32-bit wchar_t holds as one character.
            wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
            continue;
        }
        // A lone surrogate, or a high one at the last position within count, is passed on
        // unchanged as a unit of its own.
        wide.push_back(static_cast<wchar_t>(unit));
    }
    return TarskBased::wide_to_utf8(wide.c_str());
}

void MakeCStringLower(std::string& text) { text = TarskBased::LowerCase(text); }

void MakeCStringUpper(std::string& text) { text = TarskBased::UpperCase(text); }

// The wide forms change only ASCII letters in place, so any other wide character is left as it is.
void MakeCStringLowerW(std::wstring& text) { ChangeAsciiCase(text, false); }

void MakeCStringUpperW(std::wstring& text) { ChangeAsciiCase(text, true); }

int GetFileSizeStr(unsigned long long bytes, char* out, unsigned long long limit)
{
    // The limit is tested before anything is written, so on -1 the buffer is untouched.
    if (!out || bytes > limit) return -1;
    struct Unit {
        unsigned long long bytes;
        const char* format;
    };
    // Exactly one unit is still shown in the smaller unit.
    static const Unit kUnits[] = {
        {1ull << 40, "%.2f TB"},
        {1ull << 30, "%.2f GB"},
        {1ull << 20, "%.2f MB"},
        {1ull << 10, "%.2f KB"},
    };
    const double value = static_cast<double>(bytes);
    // Units are tried from largest to smallest, and the first one the size is strictly above wins.
    // For example, 1536 bytes gives "1.50 KB", while 1024 bytes gives "1024 B".
    for (const Unit& unit : kUnits) {
        if (bytes > unit.bytes) {
            // Bounded at 15 bytes. The largest 64-bit size shown in TB, "16777216.00 TB", is 14
            // characters, so every size fits with its zero.
            std::snprintf(out, kSizeTextBytes, unit.format, value / static_cast<double>(unit.bytes));
            return 0;
        }
    }
    std::snprintf(out, kSizeTextBytes, "%.0f B", value);
    return 0;
}

int GetDiskNumFromDeviceName(const std::string& name)
{
    // Any name of 9 characters or fewer gives -1. The prefix itself is not compared, so a name of
    // 10 or more characters is read from its tenth character whatever comes before it.
    if (name.size() <= kDeviceNamePrefixChars) return -1;
    long long number = 0;
    // Digits are read up to the first non-digit. So "/dev/disk3s1" gives 3, and "/dev/diskX" gives
    // 0 because no digit follows.
    for (size_t i = kDeviceNamePrefixChars; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        number = number * 10 + (name[i] - '0');
        // Tested after every digit, so the number never grows past int range before -1 is
        // returned.
        if (number > 0x7FFFFFFF) return -1;
    }
    return static_cast<int>(number);
}

int GetFileSystemTypeFromBoot(long long, unsigned long long, unsigned int bytesPerSector,
                              const unsigned char* bootSector)
{
    // The tests read up to byte 90 of the buffer, so a buffer declared under 512 bytes is not read
    // at all.
    if (!bootSector || bytesPerSector < 512) return 0;
    // NTFS and exFAT are told by the 8 bytes at offset 3. FAT32 is told by the 8 bytes at offset
    // 82, which are tested only when neither of the first two matched.
    if (std::memcmp(bootSector + 3, "NTFS    ", 8) == 0) return 0x07;
    if (std::memcmp(bootSector + 3, "EXFAT   ", 8) == 0) return 0xFD;
    if (std::memcmp(bootSector + 82, "FAT32   ", 8) == 0) return 0x0B;
    return 0;
}

int GetFileSystemFromPartitionType(int partitionType)
{
    // 0x17 maps like 0x07, and 0x0C, 0x1B and 0x1C map like 0x0B. Any other type gives 0.
    switch (partitionType) {
    case 0x07:
    case 0x17: return kFileSystemNtfs;
    case 0x0B:
    case 0x0C:
    case 0x1B:
    case 0x1C: return kFileSystemFat32;
    case 0xFD: return kFileSystemExfat;
    default: return 0;
    }
}

}  // namespace NORV
