#include "ScanTiming.h"

#include <limits>

namespace {

// Before this much scanning time or this share done, the rate says too little
// for an estimate: the first moments read metadata at another pace than the rest.
constexpr uint32_t kFirstEstimateMs = 3000;
constexpr uint64_t kFirstEstimatePercent = 1;

}  // namespace

QString ElapsedTimeCaption() { return QStringLiteral("已用时间："); }

QString LeftTimeCaption() { return QStringLiteral("预估剩余时间："); }

QString FormatTimestamp(unsigned int milliseconds)
{
    const unsigned int seconds = milliseconds / 1000;
    return QString::asprintf("%02u:%02u:%02u", milliseconds / 3600000, (seconds % 3600) / 60, seconds % 60);
}

uint32_t ScanLeftTimeMs(uint32_t elapsedMs, uint64_t total, uint64_t left)
{
    if (total <= left) return 0;
    // A 32-bit time by a 64-bit count fits in 128 bits: exact, then clamped.
    const unsigned __int128 estimate = static_cast<unsigned __int128>(elapsedMs) * left / (total - left);
    const uint32_t limit = std::numeric_limits<uint32_t>::max();
    return estimate > limit ? limit : static_cast<uint32_t>(estimate);
}

QString LeftTimeRowText(bool paused, uint32_t elapsedMs, uint64_t total, uint64_t left)
{
    if (paused) return LeftTimeCaption() + QStringLiteral("已暂停");
    const uint64_t done = total > left ? total - left : 0;
    const bool known = elapsedMs >= kFirstEstimateMs && done != 0 && done >= total / 100 * kFirstEstimatePercent;
    if (!known) return LeftTimeCaption() + QStringLiteral("正在估算...");
    return LeftTimeCaption() + FormatTimestamp(ScanLeftTimeMs(elapsedMs, total, left));
}
