// The carving phase of the scan orchestrator: read windows, the hand-over to
// the parser thread, progress, stop and pause.
#include <algorithm>

#include "FileParser/CDRWindowBlockPool.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/CDRScanThread.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

// The timer merges the caches after this many idle seconds of the parser
// thread, and at the latest after this many seconds.
constexpr int kIdleTicksToMerge = 9;
constexpr int kTicksToMerge = 100;
constexpr unsigned kThreadEndStepMs = 100;
// Windows are carved in milliseconds: a thread still busy after this long is stuck.
constexpr unsigned kDrainIdleWaitMs = 30000;

bool IsSectorSizeOf(int bytesPerSector) { return bytesPerSector > 0 && bytesPerSector % 512 == 0; }

unsigned long long WindowBytesOf(const tagDeepScanHooks& hooks)
{
    constexpr unsigned long long kWindowStep = 64ull << 10;
    const unsigned long long bytes = hooks.windowBytes;
    return bytes >= kWindowStep && bytes <= kDeepScanWindowBytes && bytes % kWindowStep == 0 ? bytes
                                                                                             : kDeepScanWindowBytes;
}

// The window maps its bytes to consecutive device sectors.
bool IsPlainRun(IDRShareMemory& window)
{
    unsigned long long* clusters = nullptr;
    return window.GetClusers(clusters) <= 0;
}

unsigned long long StartByte(IDRShareMemory& window)
{
    return window.GetStartSector() * static_cast<unsigned long long>(window.GetBytesPerSector());
}

bool HasEnded(int state) { return state == kTaskFinished || state == kTaskFailed || state == kTaskForcedExit; }

void WaitForEnd(IDRTaskCtrl& task)
{
    while (!HasEnded(task.GetState())) task.Wait(kThreadEndStepMs);
}

}  // namespace

int CDRDeepScan::DeepScan(std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers)
{
    if (!m_fileSystem) return -1;
    m_fileSystem->InitRawFileTypeIndex(m_dataManager.Get());
    if (!IsSectorSizeOf(m_fileSystem->GetBytesPerSector())) return -1;
    // The range never reaches past the device: a volume claiming more is damaged.
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
    const long long deviceBytes = handle ? handle->GetSize() : -1;
    if (deviceBytes > 0) {
        std::lock_guard<std::mutex> lock(m_positionLock);
        m_scanEnd = std::max(m_scanStart, std::min(m_scanEnd, static_cast<unsigned long long>(deviceBytes)));
    }
    const tagDeepScanHooks hooks = GetDeepScanHooks();
    m_windowBytes = WindowBytesOf(hooks);
    if (hooks.createFilter) m_filter = CDRRefPtr<IDRDeepScanFilter>::Adopt(hooks.createFilter(this));
    m_parserThread = CDRRefPtr<CDRScanParserThread>::Adopt(
        CreateScanParserThread(this, &CDRDeepScan::GetShareBuffer, &CDRDeepScan::NotifyParserStat));
    if (!m_parserThread) return -1;
    if (m_scanThread) m_scanThread->WholeScan().StartCarve(m_scanEnd - m_scanStart);
    if (CDRTaskCtrl* task = GetScanTask()) {
        task->SetTaskCount(m_scanEnd - m_scanStart);
        task->SetTaskLeft(m_scanEnd - m_scanStart);
    }
    m_timer->StartTask();
    const eLoopEnd end = CarveRange(drivers);
    if (end == eLoopEnd::Done) DrainParsers();
    StopThreads(end == eLoopEnd::Done);
    drivers.clear();
    ClearResource();
    // The windows kept for reuse go back to the system with the scan.
    CDRWindowBlockPool::Instance().Release();
    if (m_scanThread) m_scanThread->WholeScan().SetCarveLeft(0);
    if (CDRTaskCtrl* task = GetScanTask()) task->SetTaskLeft(0);
    return 0;
}

CDRDeepScan::eLoopEnd CDRDeepScan::CarveRange(std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers)
{
    size_t driverIndex = 0;
    const CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
    m_readAheadWindow = ReadWindow(m_scanStart);
    for (;;) {
        WaitWhilePaused();
        const int state = ReadTaskState();
        if (state == kTaskForcedExit) return eLoopEnd::Forced;
        // A device that went is not carved on as zeros to its end: the scan
        // ends where its source did, keeping what it found before.
        if (state == kTaskStopRequested || (handle && handle->IsSourceGone())) {
            MergeCaches();
            return eLoopEnd::Stopped;
        }
        const unsigned long long position = GetCarvingPosition();
        if (m_scanThread) m_scanThread->WholeScan().SetCarveLeft(m_scanEnd - std::min(position, m_scanEnd));
        if (CDRTaskCtrl* task = GetScanTask()) {
            task->SetTaskLeft(m_scanEnd - std::min(position, m_scanEnd));
            if (task->GetTaskCount() != m_scanEnd - m_scanStart) task->SetTaskCount(m_scanEnd - m_scanStart);
        }
        FollowDriver(drivers, driverIndex);
        const int got = GetNewShareBuffer();
        const bool last = got < 0 || m_mainEnd >= m_scanEnd;
        const bool timed = (m_idleTicks > kIdleTicksToMerge || m_timerTicks >= kTicksToMerge) && m_filter &&
                           m_filter->HasWaitedSinceLastPass();
        if (timed || last) MergeCaches();
        if (got < 0) return m_mainWindow ? eLoopEnd::Done : eLoopEnd::Failed;
        if (last) return eLoopEnd::Done;
    }
}

void CDRDeepScan::FollowDriver(std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers, size_t& index)
{
    const unsigned long long position = GetCarvingPosition();
    if (position < m_rangeEnd || index >= drivers.size()) return;
    std::lock_guard<std::mutex> lock(m_driverLock);
    unsigned long long start = 0;
    unsigned long long end = 0;
    drivers[index]->GetStartEnd(start, end);
    m_currentDriver = position >= start && position < end ? drivers[index] : nullptr;
    m_rangeStart = start;
    m_rangeEnd = end;
    ++index;
}

IDRFileSystemDrv* CDRDeepScan::GetCurrentDriver()
{
    std::lock_guard<std::mutex> lock(m_driverLock);
    return CDRRefPtr<IDRFileSystemDrv>(m_currentDriver).Detach();
}

int CDRDeepScan::GetNewShareBuffer()
{
    if (!m_parserThread) return -1;
    ServeLaggingParsers(false);
    // The window installed last must be carved before the next one is installed.
    m_parserThread->WaitParser(~0u);
    if (!m_readAheadWindow) return -1;
    CDRRefPtr<IDRShareMemory> window;
    {
        std::lock_guard<std::mutex> lock(m_positionLock);
        m_previousWindow = std::move(m_mainWindow);
        m_mainWindow = std::move(m_readAheadWindow);
        window = m_mainWindow;
        const unsigned long long bytesPerSector = static_cast<unsigned long long>(window->GetBytesPerSector());
        m_mainStart = window->GetStartSector() * bytesPerSector;
        m_mainEnd = window->GetEndSector() * bytesPerSector;
    }
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(m_dataManager ? m_dataManager->GetDevice() : nullptr);
    window->SetDevice(device.Get());
    m_parserThread->UpdateParserBuffer(window.Get(), m_mainStart, nullptr, ~0ull);
    // Read the next window while the parser thread carves this one.
    if (m_mainEnd < m_scanEnd) {
        CDRRefPtr<IDRShareMemory> next = ReadWindow(m_mainEnd);
        std::lock_guard<std::mutex> lock(m_positionLock);
        m_readAheadWindow = std::move(next);
    }
    return 0;
}

CDRRefPtr<IDRShareMemory> CDRDeepScan::ReadWindow(unsigned long long offset)
{
    if (offset >= m_scanEnd) return nullptr;
    unsigned long long length = std::min(m_windowBytes, m_scanEnd - offset);
    // A window not larger than one cluster is not carved: such a tail joins this window.
    const unsigned long long clusterBytes = static_cast<unsigned long long>(m_fileSystem->GetBytesPerSector()) *
                                            static_cast<unsigned long long>(m_fileSystem->GetSectorsPerCluser());
    if (m_scanEnd - offset - length <= clusterBytes) length = m_scanEnd - offset;
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(m_fileSystem->GetShareMemory(offset, static_cast<int>(length), 0));
    // A window must hold at least one sector to move the carving on.
    if (!window || window->GetEndSector() <= window->GetStartSector()) return nullptr;
    return window;
}

int CDRDeepScan::ServeLaggingParsers(bool atEnd)
{
    ParserList waiting, back;
    m_parserThread->LockListParser(kParserListWait, true);
    m_parserThread->GetParsers(kParserListWait, waiting, true);
    m_parserThread->LockListParser(kParserListWait, false);
    m_parserThread->LockListParser(kParserListBack, true);
    m_parserThread->GetParsers(kParserListBack, back, true);
    m_parserThread->LockListParser(kParserListBack, false);
    if (waiting.empty() && back.empty()) return 0;
    unsigned long long mainStart = 0;
    {
        std::lock_guard<std::mutex> lock(m_positionLock);
        mainStart = m_mainStart;
    }
    ParserList served, kept;
    auto serve = [&](CDRRefPtr<IDRFileParser>& parser, bool fromBack) {
        unsigned long long offset = 0, end = 0, size = 0;
        if (!parser->GetNextOffsetNeedBufferSize(m_fileSystem.Get(), offset, end, size, 0)) {
            // Asking for the next buffer before planning a read: it goes on with the window it holds.
            (fromBack ? served : kept).push_back(std::move(parser));
            return;
        }
        // Bytes from the main window on come with the next main windows; bytes
        // past the range never come.
        const bool lagging = offset < m_scanEnd && (atEnd || offset < mainStart);
        CDRRefPtr<IDRShareMemory> window = lagging ? BuildWindow(offset, size) : nullptr;
        const bool placed = window && PlaceParser(*parser, *window, m_fileSystem.Get());
        (placed ? served : kept).push_back(std::move(parser));
    };
    for (CDRRefPtr<IDRFileParser>& parser : waiting) serve(parser, false);
    for (CDRRefPtr<IDRFileParser>& parser : back) serve(parser, true);
    const int count = static_cast<int>(served.size());
    m_parserThread->AddParsers(kParserListWait, kept);
    m_parserThread->AddParsers(kParserListBackRun, served);
    return count;
}

CDRRefPtr<IDRShareMemory> CDRDeepScan::BuildWindow(unsigned long long offset, unsigned long long size)
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_fileSystem->GetBytesPerSector());
    const unsigned long long start = offset - offset % bytesPerSector;
    const unsigned long long least =
        std::min({std::max(size, kLeastServedBytes) + (offset - start), m_scanEnd - start, m_windowBytes});
    // The parser walks on through as much as it is given: one read unit a
    // round would leave a large file behind for good. A held window that
    // holds the need is shared whole; a need that straddles two held windows
    // gets the first one's tail joined to the head of the next.
    CDRRefPtr<IDRShareMemory> held = JoinHeldWindows(start, least);
    const long long heldBytes = held ? held->GetBufferSize(start) : 0;
    if (heldBytes > 0 && static_cast<unsigned long long>(heldBytes) >= least) return held;
    // Bytes no window holds any longer are read again, a window's worth.
    const unsigned long long length = std::min(m_windowBytes, m_scanEnd - start);
    return CDRRefPtr<IDRShareMemory>::Adopt(m_fileSystem->GetShareMemory(start, static_cast<int>(length), 0));
}

CDRRefPtr<IDRShareMemory> CDRDeepScan::JoinHeldWindows(unsigned long long start, unsigned long long least)
{
    std::lock_guard<std::mutex> lock(m_positionLock);
    const CDRRefPtr<IDRShareMemory> windows[] = {m_previousWindow, m_mainWindow, m_readAheadWindow};
    for (size_t i = 0; i < 3; ++i) {
        const long long bytes = windows[i] ? windows[i]->GetBufferSize(start) : 0;
        if (bytes <= 0) continue;
        if (static_cast<unsigned long long>(bytes) >= least) return windows[i];
        // The held windows follow each other in device order; only plain
        // runs of sectors are joined, the next beginning where this one ends.
        const unsigned long long end = start + static_cast<unsigned long long>(bytes);
        if (i + 1 == 3 || !windows[i + 1] || !IsPlainRun(*windows[i]) || !IsPlainRun(*windows[i + 1]) ||
            StartByte(*windows[i + 1]) != end) {
            return nullptr;
        }
        const long long nextBytes = windows[i + 1]->GetBufferSize(end);
        const unsigned long long head =
            std::min(static_cast<unsigned long long>(std::max(nextBytes, 0ll)), std::max(least, kStraddleJoinBytes));
        CDRRefPtr<IDRShareMemory> tail =
            CDRRefPtr<IDRShareMemory>::Adopt(windows[i]->GetPartiShareMemory(start, static_cast<int>(bytes)));
        CDRRefPtr<IDRShareMemory> next =
            CDRRefPtr<IDRShareMemory>::Adopt(windows[i + 1]->GetPartiShareMemory(end, static_cast<int>(head)));
        if (!tail || !next) return nullptr;
        CDRRefPtr<IDRShareMemory> joined = CDRRefPtr<IDRShareMemory>::Adopt(tail->AddShareMemory(next.Get(), false));
        // Parsers learn the disk's size from the window's device, which a join does not carry.
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(windows[i]->GetDevice());
        if (joined) joined->SetDevice(device.Get());
        return joined;
    }
    return nullptr;
}

void CDRDeepScan::DrainParsers()
{
    // Each round serves every waiting parser once and a served parser goes on
    // through its file: a few rounds per window of the range are plenty.
    const unsigned long long rounds = 4 * ((m_scanEnd - m_scanStart) / m_windowBytes + 1) + 64;
    for (unsigned long long round = 0; round < rounds; ++round) {
        m_parserThread->WaitParser(~0u);
        // A parser that neither ends nor waits would keep the thread busy for
        // ever: the final pass stops it instead.
        if (!m_parserThread->WaitIdle(kDrainIdleWaitMs)) return;
        if (ReadTaskState() == kTaskForcedExit || ServeLaggingParsers(true) == 0) return;
    }
}

void CDRDeepScan::StopThreads(bool finishParsers)
{
    // Both are asked first, so that their ends are waited for together.
    if (m_timer) m_timer->StopTask();
    if (m_parserThread) {
        if (finishParsers) {
            m_parserThread->FinishTask();
        } else {
            m_parserThread->StopTask();
        }
        m_parserThread->WaitEnded();
    }
    if (m_timer) WaitForEnd(*m_timer);
    if (m_parserThread) {
        WaitForEnd(*m_parserThread);
        m_parserThread.Reset();
    }
    if (m_filter) {
        if (IDRTaskCtrl* filter = m_filter->GetTask()) {
            filter->StopTask();
            while (!HasEnded(filter->GetState()) && filter->GetState() != kTaskWaiting) filter->Wait(kThreadEndStepMs);
        }
        m_filter.Reset();
    }
    std::lock_guard<std::mutex> lock(m_positionLock);
    m_mainWindow.Reset();
    m_previousWindow.Reset();
    m_readAheadWindow.Reset();
}

void CDRDeepScan::MergeCaches()
{
    m_timerTicks = 0;
    if (m_filter) m_filter->MergeFirstCaches(*this, m_groupBoundary);
}

void CDRDeepScan::WaitWhilePaused()
{
    if (m_scanThread) m_scanThread->WaitWhilePaused();
}

int CDRDeepScan::ReadTaskState() { return m_task ? m_task->GetState() : kTaskRunning; }

long long CDRDeepScan::TakeCarvingRange(IDRShareMemory& window)
{
    const long long bytesPerSector = window.GetBytesPerSector();
    const unsigned long long windowEnd = window.GetEndSector() * static_cast<unsigned long long>(bytesPerSector);
    std::lock_guard<std::mutex> lock(m_positionLock);
    const long long held = window.GetBufferSize(m_carvingPosition);
    if (held < bytesPerSector) {
        m_carvingPosition += static_cast<unsigned long long>(bytesPerSector);
        return -1;
    }
    m_carvingPosition = std::max(m_carvingPosition, windowEnd);
    return held;
}

unsigned long long CDRDeepScan::GetCarvingPosition()
{
    std::lock_guard<std::mutex> lock(m_positionLock);
    return m_carvingPosition;
}

void CDRDeepScan::SetParserIdle(bool idle)
{
    m_idle = idle;
    if (!idle) m_idleTicks = 0;
}

bool CDRDeepScan::PlaceParser(IDRFileParser& parser, IDRShareMemory& window, IDRFileSystem* fileSystem)
{
    unsigned long long offset = 0, end = 0, size = 0;
    if (!fileSystem || !parser.GetNextOffsetNeedBufferSize(fileSystem, offset, end, size, 0)) return false;
    void* buffer = nullptr;
    const long long length = window.GetBuffer(buffer);
    const long long held = window.GetBufferSize(offset);
    const unsigned long long start =
        window.GetStartSector() * static_cast<unsigned long long>(window.GetBytesPerSector());
    if (!buffer || held <= 0 || held > length || static_cast<unsigned long long>(held) < std::max(size, 1ull) ||
        offset < start) {
        return false;
    }
    return parser.UpdateParserBuffer(&window, static_cast<unsigned long long>(length - held));
}

int CDRDeepScan::GetShareBuffer(IDRUnknown*&, void* context, int, int, int, bool)
{
    if (CDRDeepScan* scan = static_cast<CDRDeepScan*>(context)) {
        // Waits for a driver change in progress.
        std::lock_guard<std::mutex> lock(scan->m_driverLock);
    }
    return -1;
}

int CDRDeepScan::NotifyParserStat(void* context, IDRUnknown* parser)
{
    if (!context) return -1;
    return static_cast<CDRDeepScan*>(context)->ParserStatCheck(dynamic_cast<IDRFileParser*>(parser));
}

void CDRDeepScan::TimerProc(void* context)
{
    CDRDeepScan* scan = static_cast<CDRDeepScan*>(context);
    if (scan->m_timerTicks < kTicksToMerge) ++scan->m_timerTicks;
    if (scan->m_idle && scan->m_idleTicks <= kIdleTicksToMerge) ++scan->m_idleTicks;
}

}  // namespace NORV
