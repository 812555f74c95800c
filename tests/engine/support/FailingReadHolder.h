// Device file handle descriptor holders whose reads fail, over a descriptor
// they own (which identity checks look at): a device that went (ENODEV), one
// that stopped answering while it keeps its size (EIO, and a probe past the
// caches fails too), or a damaged place on one that still answers.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Common/CDRRefPtr.h"
#include "Scaner/CDRRealFileHandle.h"

// Every read fails with one error once `answered` bytes were served. A probe
// past the caches fails as the reads do, or, where the test wants only
// another rule to decide, answers zeros.
class CFailingReadHolder final : public NORV::CDRRealFileHandle {
public:
    enum class eProbe { kFails, kAnswers };

    CFailingReadHolder(long long descriptor, int error, uint64_t answered = 0, eProbe probe = eProbe::kFails)
        : CDRRealFileHandle(descriptor), m_error(error), m_answered(answered), m_probe(probe)
    {
    }
    blockio::ReadResult ReadAt(void* buffer, size_t length, uint64_t offset) override
    {
        if (m_served.fetch_add(length) + length > m_answered) return blockio::ReadResult{0, m_error};
        return CDRRealFileHandle::ReadAt(buffer, length, offset);
    }
    blockio::ReadResult ReadPastCaches(void* buffer, size_t length, uint64_t) override
    {
        if (m_probe == eProbe::kFails) return blockio::ReadResult{0, m_error};
        std::memset(buffer, 0, length);
        return blockio::ReadResult{length, 0};
    }

private:
    int m_error;
    uint64_t m_answered;  // bytes read before every read fails
    eProbe m_probe;
    std::atomic<uint64_t> m_served{0};
};

// A disk that still answers with a damaged place: reads that reach into
// [from, to) serve what lies before it and fail there with EIO, probes past
// the caches included; the device stops answering altogether once Stop is
// called. Probes are counted.
class CDamagedRangeHolder final : public NORV::CDRRealFileHandle {
public:
    CDamagedRangeHolder(long long descriptor, uint64_t from, uint64_t to)
        : CDRRealFileHandle(descriptor), m_from(from), m_to(to)
    {
    }
    blockio::ReadResult ReadAt(void* buffer, size_t length, uint64_t offset) override
    {
        return Served(buffer, length, offset, false);
    }
    blockio::ReadResult ReadPastCaches(void* buffer, size_t length, uint64_t offset) override
    {
        ++m_probes;
        return Served(buffer, length, offset, true);
    }
    void Stop() { m_stopped = true; }
    unsigned Probes() const { return m_probes.load(); }

private:
    blockio::ReadResult Served(void* buffer, size_t length, uint64_t offset, bool pastCaches)
    {
        if (m_stopped) return blockio::ReadResult{0, EIO};
        const bool reaches = offset < m_to && offset + length > m_from;
        const size_t before = reaches ? static_cast<size_t>(offset < m_from ? m_from - offset : 0) : length;
        blockio::ReadResult r{0, 0};
        if (before > 0)
            r = pastCaches ? CDRRealFileHandle::ReadPastCaches(buffer, before, offset)
                           : CDRRealFileHandle::ReadAt(buffer, before, offset);
        if (reaches && r.error == 0 && r.bytes == before) r.error = EIO;
        return r;
    }

    uint64_t m_from;
    uint64_t m_to;
    std::atomic<bool> m_stopped{false};
    std::atomic<unsigned> m_probes{0};
};

// How a disk goes from under its handle: pulled out (every read fails as a
// disconnected disk's do), or stopped answering while the kernel keeps it
// and its size (every read fails with EIO, and so does a read past the caches).
enum class eDiskGoes { kPulledOut, kStopsAnswering };

// The disk goes from under the device's handle: its reads answer `answered`
// more bytes, then fail. False when the handle holds no descriptor to pull.
inline bool PullOut(NORV::IDRFileHandle& device, uint64_t answered = 0, eDiskGoes how = eDiskGoes::kPulledOut)
{
    const auto held = NORV::CDRRefPtr<NORV::IDRRealFileHandle>::Adopt(device.GetHandle());
    if (!held) return false;
    const int error = how == eDiskGoes::kPulledOut ? ENODEV : EIO;
    const auto gone = NORV::CDRRefPtr<NORV::IDRRealFileHandle>::Adopt(
        new CFailingReadHolder(::dup(static_cast<int>(held->GetHandle())), error, answered));
    return device.SetHandle(gone.Get(), nullptr, 0) == 0;
}
