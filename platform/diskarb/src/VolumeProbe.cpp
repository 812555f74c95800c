#include "VolumeProbe.h"

namespace diskarb {

namespace {
// A boot sector, or the part of an APFS container's first block its
// superblock takes.
constexpr size_t kFirstBlockBytes = 4096;
}  // namespace

std::optional<VolumeInfo> ProbeVolume(const IByteSource& volume)
{
    std::vector<uint8_t> boot = volume.Read(0, kFirstBlockBytes);
    if (boot.empty()) return std::nullopt;
    ByteSpan span(boot);
    // FAT32 last: its test is a shape of fields, the others have a magic text.
    if (auto info = ProbeApfs(span)) return info;
    if (auto info = ProbeExfat(volume, span)) return info;
    if (auto info = ProbeNtfs(volume, span)) return info;
    return ProbeFat32(volume, span);
}

uint64_t LengthBytes(uint64_t count, uint64_t unitBytes)
{
    uint64_t bytes = 0;
    return __builtin_mul_overflow(count, unitBytes, &bytes) ? 0 : bytes;
}

Identifier IdentifierOf(ByteSpan bytes)
{
    Identifier id{};
    for (size_t i = 0; i < bytes.size && i < id.size(); ++i) id[i] = bytes.data[i];
    return id;
}

std::string ShortNameText(ByteSpan bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size; ++i) {
        uint8_t c = bytes.data[i];
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace diskarb
