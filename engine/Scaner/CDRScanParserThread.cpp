/*
 * Runs a deep scan's parser loop on its own task thread. The orchestrator installs a window with
 * UpdateParserBuffer. Execute takes it, carves its sectors into new run-list parsers, moves
 * waiting parsers the window covers into run, then steps the back-run and run lists once each. One
 * mutex and one condition variable guard the flags that WaitParser, WaitIdle and WaitEnded test.
 * Each list has its own recursive mutex, and RunList swaps a list out so that parsers step without
 * its lock. A stop, a forced exit or a failure ends the loop; FinishTask adds a final reporting
 * pass.
 */
#include "Scaner/CDRScanParserThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileNodeList.h"
#include "FileParser/IDRFileParserMgr.h"
#include "Scaner/CDRDeepScan.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// The most registrations one sector is offered to.
constexpr int kMaxCandidates = 256;

using ListLock = std::lock_guard<std::recursive_mutex>;
using ControlLock = std::unique_lock<std::mutex>;

// Only indices 0 to 3 are accepted, matching the four m_lists and m_listLocks.
bool IsKnownList(int list) { return list >= kParserListRun && list <= kParserListBackRun; }

// Zero and all ones both mean "no type".
bool IsType(unsigned long long type) { return type != 0 && type != ~0ull; }

// A boot sector that repeats the adjacent sector before it is a copy, not a
// volume's start; an unusable sector size never yields a candidate.
bool RepeatsPreviousSector(const unsigned char* sector, int bytesToEnd, unsigned long long offset,
                           const unsigned char* previous, unsigned long long previousOffset, int bytesPerSector)
{
    // When there is no earlier sector, less than a sector remains, no previous offset exists or
    // the sectors are not adjacent, there is nothing to compare. Adjacent means, for example,
    // previousOffset 4096 plus 512 equals offset 4608.
    if (!previous || bytesToEnd < bytesPerSector || previousOffset == ~0ull ||
        previousOffset + static_cast<unsigned long long>(bytesPerSector) != offset) {
        return false;
    }
    // A size such as 520 or 4 counts as a repeat, so a boot parser with it is dropped.
    if (bytesPerSector < 8 || bytesPerSector % 512 != 0) return true;
    return std::memcmp(sector, previous, static_cast<size_t>(bytesPerSector)) == 0;
}

}  // namespace

CDRScanParserThread::CDRScanParserThread(CDRDeepScan* scan, GetShareBufferFunc getShareBuffer,
                                         NotifyParserStatFunc notifyParserStat)
    : m_scan(scan), m_getShareBuffer(getShareBuffer), m_notifyParserStat(notifyParserStat)
{
}

CDRScanParserThread::~CDRScanParserThread()
{
    // The body uses the lists and windows: it must have returned before they go.
    BeforeDestroy();
}

bool CDRScanParserThread::StopTask()
{
    {
        // The flag is set under the lock before notifying, so a waiter's predicate cannot miss it.
        ControlLock lock(m_controlLock);
        m_stop = true;
    }
    m_control.notify_all();
    return CDRTaskCtrl::StopTask();
}

void CDRScanParserThread::FinishTask()
{
    {
        ControlLock lock(m_controlLock);
        // m_finish is set before StopTask sets m_stop, and Execute reads both under one lock, so
        // it never sees a stop without the finish.
        m_finish = true;
    }
    StopTask();
}

int CDRScanParserThread::UpdateParserBuffer(IDRShareMemory* mainWindow, unsigned long long, IDRShareMemory*,
                                            unsigned long long)
{
    if (!mainWindow) return -1;
    // Holding m_scanLock blocks installation while NewParser carves, because Execute holds the
    // same lock around it.
    ListLock scan(m_scanLock);
    {
        ControlLock lock(m_controlLock);
        // A window still pending is replaced, so only the latest installed window is carved.
        m_mainWindow = CDRRefPtr<IDRShareMemory>::Share(mainWindow);
        m_windowPending = true;
        m_workAdded = true;
        m_idle = false;
    }
    m_control.notify_all();
    return 0;
}

bool CDRScanParserThread::WaitParser(unsigned int ms)
{
    if (ms != ~0u) Wait(ms);
    ControlLock lock(m_controlLock);
    // This always returns true, once the window is carved or the loop has ended.
    m_control.wait(lock, [this] { return m_ended || (!m_windowPending && !m_carving); });
    return true;
}

bool CDRScanParserThread::WaitIdle(unsigned int ms)
{
    ControlLock lock(m_controlLock);
    // wait_for returns the predicate's value, so a timeout with work left gives false.
    return m_control.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return m_ended || (m_idle && !m_windowPending && !m_workAdded); });
}

void CDRScanParserThread::WaitEnded()
{
    ControlLock lock(m_controlLock);
    m_control.wait(lock, [this] { return m_ended; });
}

void CDRScanParserThread::LockListParser(eFileParserList list, bool lock)
{
    if (!IsKnownList(list)) return;
    if (lock) {
        // The caller must pair lock and unlock on the same thread. The mutex is recursive, so that
        // thread may still call GetNumParsers or AddParsers.
        m_listLocks[list].lock();
    } else {
        m_listLocks[list].unlock();
    }
}

int CDRScanParserThread::GetNumParsers(eFileParserList list)
{
    if (!IsKnownList(list)) return -1;
    ListLock lock(m_listLocks[list]);
    return static_cast<int>(m_lists[list].size());
}

void CDRScanParserThread::GetParsers(eFileParserList list, ParserList& out, bool clear)
{
    if (!IsKnownList(list)) return;
    if (clear) {
        // No lock is taken here; the caller holds it through LockListParser. splice moves the
        // nodes with their references and leaves the list empty.
        out.splice(out.end(), m_lists[list]);
    } else {
        out.insert(out.end(), m_lists[list].begin(), m_lists[list].end());
    }
}

void CDRScanParserThread::AddParsers(eFileParserList list, ParserList& in)
{
    if (!IsKnownList(list)) return;
    {
        ListLock lock(m_listLocks[list]);
        m_lists[list].splice(m_lists[list].end(), in);
    }
    // Only additions to the run and back-run lists wake the loop; the wait and back lists are the
    // orchestrator's to serve.
    if (list != kParserListBackRun && list != kParserListRun) return;
    {
        ControlLock lock(m_controlLock);
        m_workAdded = true;
        m_idle = false;
    }
    m_control.notify_all();
}

int CDRScanParserThread::Execute()
{
    // Whatever ends the loop, even a parser that throws, the waiters are let go.
    struct tagEndMark {
        CDRScanParserThread& thread;
        ~tagEndMark() { thread.MarkEnded(); }
    } endMark{*this};
    // Adopt takes the reference GetFileParserMgr returns. A null registry makes CreateFileParsers
    // accept nothing.
    m_registry = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    SetIdle(false);
    for (;;) {
        CDRRefPtr<IDRShareMemory> window;
        {
            ControlLock lock(m_controlLock);
            // The flag is cleared before the lists are stepped, so an addition made during this
            // pass sets it again and HasWork keeps the loop going.
            m_workAdded = false;
            if (m_windowPending) {
                window = m_mainWindow;
                m_windowPending = false;
                // m_carving is set in the same locked step that clears m_windowPending, so
                // WaitParser never sees both false mid-handover.
                m_carving = true;
            }
        }
        if (window) {
            {
                ListLock scan(m_scanLock);
                NewParser(*window);
            }
            // This runs after NewParser, so m_carvedWindow is already the window just carved.
            PlaceWaitingParsers();
            {
                ControlLock lock(m_controlLock);
                m_carving = false;
            }
            m_control.notify_all();
        }
        // Back-run parsers, on windows built for them, step before the run list.
        RunList(kParserListBackRun, false);
        RunList(kParserListRun, false);

        bool stop = false;
        bool finish = false;
        {
            ControlLock lock(m_controlLock);
            stop = m_stop;
            finish = m_finish;
        }
        if (stop) {
            // FinalPass runs only for FinishTask; a bare StopTask drops the remaining parsers with
            // the lists.
            if (finish) FinalPass();
            break;
        }
        const int state = GetState();
        if (state == kTaskForcedExit || state == kTaskFailed) {
            // Each running parser is stopped and run once more, so that what it found is reported.
            RunList(kParserListRun, true);
            // Only the run and back lists are emptied here, which releases their references.
            ListLock run(m_listLocks[kParserListRun]);
            ListLock back(m_listLocks[kParserListBack]);
            m_lists[kParserListRun].clear();
            m_lists[kParserListBack].clear();
            break;
        }
        if (HasWork()) {
            SetState(kTaskRunning);
            SetIdle(false);
            continue;
        }
        // Idle is set before blocking. A window or addition arriving now sets m_workAdded or
        // m_windowPending, which WaitForWork's predicate sees, so no wake-up is lost.
        SetState(kTaskWaiting);
        SetIdle(true);
        WaitForWork();
    }
    SetState(kTaskFinished);
    return 0;
}

void CDRScanParserThread::MarkEnded()
{
    {
        ControlLock lock(m_controlLock);
        m_ended = true;
        // m_carving is cleared too, so WaitParser returns even if the loop ended mid-carve.
        m_carving = false;
    }
    m_control.notify_all();
}

bool CDRScanParserThread::HasWork()
{
    {
        ListLock run(m_listLocks[kParserListRun]);
        // Parsers on the wait and back lists do not count; the loop sleeps until the orchestrator
        // moves them.
        if (!m_lists[kParserListRun].empty()) return true;
    }
    {
        ListLock backRun(m_listLocks[kParserListBackRun]);
        if (!m_lists[kParserListBackRun].empty()) return true;
    }
    ControlLock lock(m_controlLock);
    return m_windowPending || m_workAdded;
}

void CDRScanParserThread::WaitForWork()
{
    ControlLock lock(m_controlLock);
    // FinishTask also sets m_stop through StopTask, so it wakes this wait as well.
    m_control.wait(lock, [this] { return m_workAdded || m_windowPending || m_stop; });
}

void CDRScanParserThread::SetIdle(bool idle)
{
    {
        ControlLock lock(m_controlLock);
        m_idle = idle;
    }
    m_control.notify_all();
    // The scan is told outside the control lock.
    m_scan->SetParserIdle(idle);
}

int CDRScanParserThread::NewParser(IDRShareMemory& window)
{
    const int bytesPerSector = window.GetBytesPerSector();
    void* buffer = nullptr;
    const int length = window.GetBuffer(buffer);
    const long long clusterBytes = static_cast<long long>(window.GetSectorsPerCluser()) * bytesPerSector;
    // The buffer must be longer than one cluster and the sector size positive, or nothing is
    // carved.
    if (!buffer || bytesPerSector <= 0 || length <= clusterBytes) return -1;
    // windowEnd is a byte offset: end sector times sector size.
    const unsigned long long windowEnd = window.GetEndSector() * static_cast<unsigned long long>(bytesPerSector);
    // held is the number of trailing buffer bytes to carve and must be between one sector and the
    // whole buffer.
    const long long held = m_scan->TakeCarvingRange(window);
    if (held < bytesPerSector || held > length) return -1;
    m_carvedWindow = CDRRefPtr<IDRShareMemory>::Share(&window);

    // A change of sector size discards the remembered sector, which cannot be compared.
    if (m_lastSector.bytes.size() != static_cast<size_t>(bytesPerSector)) {
        m_lastSector.bytes.assign(static_cast<size_t>(bytesPerSector), 0);
        m_lastSector.offset = ~0ull;
    }
    unsigned long long* clusters = nullptr;
    // Without a cluster map the window is one run from windowStart; otherwise each position is
    // mapped, and negative offsets are skipped.
    const bool contiguous = window.GetClusers(clusters) <= 0;
    const unsigned long long windowStart = window.GetStartSector() * static_cast<unsigned long long>(bytesPerSector);
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    const unsigned char* previous = m_lastSector.bytes.data();
    unsigned long long previousOffset = m_lastSector.offset;
    // With length 65536, held 32768 and 512-byte sectors, positions 32768 to 65024 are carved: 64
    // sectors.
    long long position = length - held;
    long long last = -1;
    for (; position < length; position += bytesPerSector) {
        const long long offset = contiguous
                                     ? static_cast<long long>(windowStart + static_cast<unsigned long long>(position))
                                     : window.GetFileOffset(static_cast<unsigned long long>(position));
        if (offset < 0) continue;
        const unsigned long long deviceOffset = static_cast<unsigned long long>(offset);
        // Parsers see everything from this sector to the window's end, not just one sector.
        const int bytesToEnd = length - static_cast<int>(position);
        if (CreateFileParsers(window, bytes + position, bytesToEnd, deviceOffset, previous, previousOffset,
                              bytesPerSector) > 0) {
            window.SetHaveParser(static_cast<unsigned long long>(position));
        }
        // Only sectors with a device offset become the "previous" for the next comparison.
        previous = bytes + position;
        previousOffset = deviceOffset;
        last = position;
    }
    // The last carved full sector and its offset are kept, so the next window's first sector can
    // be checked against it.
    if (last >= 0 && length - last >= bytesPerSector) {
        std::memcpy(m_lastSector.bytes.data(), bytes + last, static_cast<size_t>(bytesPerSector));
        m_lastSector.offset = previousOffset;
    }
    m_scan->LockGroupListNotify(windowEnd);
    return 0;
}

int CDRScanParserThread::CreateFileParsers(IDRShareMemory& window, unsigned char* sector, int bytesToEnd,
                                           unsigned long long deviceOffset, const unsigned char* previous,
                                           unsigned long long previousOffset, int bytesPerSector)
{
    if (!m_registry) return 0;
    FileParserCreateFunc creates[kMaxCandidates];
    unsigned long long types[kMaxCandidates];
    unsigned long long fileSystemTypes[kMaxCandidates];
    // Clamping keeps count within the three candidate arrays.
    const int count =
        std::min(m_registry->GetAllParserFileType(sector, bytesToEnd, creates, types, fileSystemTypes, kMaxCandidates),
                 kMaxCandidates);
    // The bar rises to each accepted level, so later candidates must be at least as confident.
    // With the bar starting at PARSER_CONFIDENCE_LOWEST, levels 3, 2 and 5 accept 3, reject 2 and
    // accept 5.
    int bar = PARSER_CONFIDENCE_LOWEST;
    int accepted = 0;
    IDRTaskCtrl* context = this;
    for (int i = 0; i < count; ++i) {
        if (!creates[i] || !IsType(types[i])) continue;
        tagFILE_PARSER_PARA para{deviceOffset, types[i], context, m_getShareBuffer, m_notifyParserStat};
        // Adopt takes the creator's reference; a failed creation is skipped.
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(creates[i](&para));
        if (!parser) continue;
        long long size = 0;
        const int level = parser->CheckFileFormat(sector, bytesToEnd, size, static_cast<long long>(deviceOffset));
        // A boot sector that repeats its adjacent predecessor is dropped at any confidence.
        if (parser->GetParserType() == FILE_PARSER_TYPE_BOOT &&
            RepeatsPreviousSector(sector, bytesToEnd, deviceOffset, previous, previousOffset, bytesPerSector)) {
            continue;
        }
        if (level < bar) continue;
        if (parser->GetParserType() == FILE_PARSER_TYPE_NODE) {
            if (IDRFileNode* node = dynamic_cast<IDRFileNode*>(parser.Get())) {
                // The list reference that InsertFileNode2GroupEx returns is released at once by
                // the temporary.
                CDRRefPtr<IDRFileNodeList>::Adopt(m_scan->InsertFileNode2GroupEx(node));
            }
        }
        // The parser gets its window and offset before it is queued, ready for its first
        // StartParse.
        parser->UpdateParserBuffer(&window, deviceOffset);
        {
            ListLock run(m_listLocks[kParserListRun]);
            m_lists[kParserListRun].push_back(std::move(parser));
        }
        ++accepted;
        bar = level;
    }
    return accepted;
}

void CDRScanParserThread::RunList(eFileParserList list, bool stopFirst)
{
    ParserList batch;
    {
        ListLock lock(m_listLocks[list]);
        // Swapping the list out lets parsers step without the list lock held, so AddParsers and
        // LockListParser callers are not blocked meanwhile.
        batch.swap(m_lists[list]);
    }
    if (batch.empty()) return;
    ParserList keep, parked, back;
    for (CDRRefPtr<IDRFileParser>& parser : batch) {
        if (stopFirst) parser->StopParse();
        const int status = parser->StartParse();
        if (status & PARSER_STAT_ENDED) {
            // Ended parsers are reported and then released with the batch.
            m_notifyParserStat(m_scan, parser.Get());
        } else if (status & PARSER_STAT_NEED_DATA) {
            // The next window may already have been carved: no need to wait for another.
            const bool placed = m_carvedWindow && PlaceInWindow(*parser, *m_carvedWindow);
            (placed ? keep : parked).push_back(std::move(parser));
        } else if (status & PARSER_STAT_NEXT_BUFFER) {
            back.push_back(std::move(parser));
        } else {
            keep.push_back(std::move(parser));
        }
    }
    if (!keep.empty()) {
        ListLock lock(m_listLocks[list]);
        // Kept parsers go to the front, ahead of any added during the pass, which keeps their
        // round-robin order.
        m_lists[list].splice(m_lists[list].begin(), keep);
    }
    if (!parked.empty()) {
        ListLock lock(m_listLocks[kParserListWait]);
        m_lists[kParserListWait].splice(m_lists[kParserListWait].end(), parked);
    }
    if (!back.empty()) {
        ListLock lock(m_listLocks[kParserListBack]);
        m_lists[kParserListBack].splice(m_lists[kParserListBack].end(), back);
    }
}

void CDRScanParserThread::PlaceWaitingParsers()
{
    if (!m_carvedWindow) return;
    ParserList placed;
    {
        ListLock wait(m_listLocks[kParserListWait]);
        ParserList& waiting = m_lists[kParserListWait];
        for (auto it = waiting.begin(); it != waiting.end();) {
            // next is saved first, because splice moves it out of waiting.
            auto next = std::next(it);
            if (PlaceInWindow(**it, *m_carvedWindow)) placed.splice(placed.end(), waiting, it);
            it = next;
        }
    }
    if (placed.empty()) return;
    ListLock run(m_listLocks[kParserListRun]);
    // Placed parsers join the run list and step in this same loop pass.
    m_lists[kParserListRun].splice(m_lists[kParserListRun].end(), placed);
}

bool CDRScanParserThread::PlaceInWindow(IDRFileParser& parser, IDRShareMemory& window)
{
    return CDRDeepScan::PlaceParser(parser, window, m_scan->GetFileSystem());
}

void CDRScanParserThread::FinalPass()
{
    // Every parser of all four lists is stopped and given one last StartParse. Only those that end
    // are reported, and all are released with each batch.
    for (eFileParserList list : {kParserListRun, kParserListBackRun, kParserListWait, kParserListBack}) {
        ParserList batch;
        {
            ListLock lock(m_listLocks[list]);
            batch.swap(m_lists[list]);
        }
        for (CDRRefPtr<IDRFileParser>& parser : batch) {
            parser->StopParse();
            if (parser->StartParse() & PARSER_STAT_ENDED) m_notifyParserStat(m_scan, parser.Get());
        }
    }
}

CDRScanParserThread* CreateScanParserThread(CDRDeepScan* scan, GetShareBufferFunc getShareBuffer,
                                            NotifyParserStatFunc notifyParserStat)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<CDRScanParserThread*>(nullptr), [&]() -> CDRScanParserThread* {
        // A null scan yields null without starting anything.
        if (!scan) return nullptr;
        CDRRefPtr<CDRScanParserThread> thread =
            CDRRefPtr<CDRScanParserThread>::Adopt(new CDRScanParserThread(scan, getShareBuffer, notifyParserStat));
        thread->StartTask();
        // The started thread's only reference passes to the caller.
        return thread.Detach();
    });
}

}  // namespace NORV
