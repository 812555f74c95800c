// Why a source was lost, the one word for it of the engine and the pages,
// and the numbers the read records and the scan driver carry it as.
#pragma once

#include <cstdint>

// The cause as a read record (statistics[2]) and the scan driver's answers
// carry it. The numbers stay as they are: they cross the facade as plain
// integers.
enum eSourceLossCause : uint64_t {
    kSourceLossNone = 0,
    kSourceLossStoppedAnswering = 1,
    kSourceLossDisconnected = 2,
    kSourceLossImageCut = 3,
    kSourceLossImageShort = 4,
};

namespace NORV {

// Why a source was lost: it stopped answering while it keeps its size (a
// hung controller, a dead mount under an image), it was disconnected or
// became smaller (its medium gone, its size 0), or an image file was cut.
// ImageShort: an image shorter than what it holds before the run began (the
// run's own judgement; a handle tells it ImageCut).
enum class eSourceLoss { None, StoppedAnswering, Disconnected, ImageCut, ImageShort };

constexpr eSourceLossCause SourceLossCode(eSourceLoss loss)
{
    switch (loss) {
    case eSourceLoss::None: return kSourceLossNone;
    case eSourceLoss::StoppedAnswering: return kSourceLossStoppedAnswering;
    case eSourceLoss::Disconnected: return kSourceLossDisconnected;
    case eSourceLoss::ImageCut: return kSourceLossImageCut;
    case eSourceLoss::ImageShort: return kSourceLossImageShort;
    }
    return kSourceLossDisconnected;
}

// A number no cause has tells a loss whose cause is not known: the source
// went.
constexpr eSourceLoss SourceLossOfCode(uint64_t code)
{
    switch (code) {
    case kSourceLossNone: return eSourceLoss::None;
    case kSourceLossStoppedAnswering: return eSourceLoss::StoppedAnswering;
    case kSourceLossImageCut: return eSourceLoss::ImageCut;
    case kSourceLossImageShort: return eSourceLoss::ImageShort;
    default: break;
    }
    return eSourceLoss::Disconnected;
}

}  // namespace NORV
