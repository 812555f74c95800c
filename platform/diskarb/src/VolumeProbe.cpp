#include "VolumeProbe.h"

namespace diskarb {

namespace {
constexpr size_t kBootBytes = 512;
}

std::optional<VolumeInfo> ProbeVolume(const IByteSource& volume)
{
    std::vector<uint8_t> boot = volume.Read(0, kBootBytes);
    if (boot.empty()) return std::nullopt;
    ByteSpan span(boot);
    // FAT32 last: its test is a shape of fields, the others have a magic text.
    if (auto info = ProbeApfs(span)) return info;
    if (auto info = ProbeExfat(volume, span)) return info;
    if (auto info = ProbeNtfs(volume, span)) return info;
    return ProbeFat32(volume, span);
}

Identifier SerialBytes(ByteSpan boot, size_t offset, size_t count)
{
    Identifier id{};
    for (size_t i = 0; i < count && i < id.size(); ++i) id[i] = boot.data[offset + i];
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
