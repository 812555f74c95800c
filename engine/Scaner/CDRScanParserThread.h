// The parser thread of a deep scan: it offers every sector of each installed
// read window to the parser registry, keeps the parsers that confirm their
// format and steps all live parsers round-robin until each one ends, needs
// bytes outside its window or needs the next buffer. Ended parsers go to the
// orchestrator's status callback.
//
// Four lists hold the parsers, one reference per entry: run (working on a
// window), wait (their next bytes lie outside the windows carved so far),
// back (they asked for the next buffer) and back-run (working on a window
// the orchestrator built for them). The orchestrator installs windows and
// serves the wait and back lists; it never steps a parser itself.
//
// The thread blocks while it has no work; the orchestrator blocks until the
// installed window has been carved, or until the thread is idle.
#pragma once

#include <condition_variable>
#include <list>
#include <mutex>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "FileParser/IDRFileParser.h"
#include "FileParser/IDRFileParserMgr.h"
#include "FileParser/IDRShareMemory.h"

namespace NORV {

class CDRDeepScan;

enum eFileParserList : int {
    kParserListRun = 0,
    kParserListWait = 1,
    kParserListBack = 2,
    kParserListBackRun = 3,
};

using ParserList = std::list<CDRRefPtr<IDRFileParser>>;

class CDRScanParserThread : public CDRTaskCtrl {
public:
    // Not started: CreateScanParserThread starts it.
    CDRScanParserThread(CDRDeepScan* scan, GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRScanParserThread() override;

    void* GetDataPtr(const char*) override { return nullptr; }
    // The thread leaves at its next check; the parsers still held are dropped.
    bool StopTask() override;
    // The normal end of a scan: every parser still held is stopped, run once
    // more and reported, then the thread ends.
    void FinishTask();

    // Installs the next main window; 0, -1 for a null main window. The
    // free-cluster window is not kept: no parser carves free clusters alone.
    int UpdateParserBuffer(IDRShareMemory* mainWindow, unsigned long long mainStart, IDRShareMemory* freeWindow,
                           unsigned long long freeStart);
    // Unless ms is all ones, first waits up to ms for the thread to end; then
    // blocks until the installed window has been carved (or the thread ended).
    bool WaitParser(unsigned int ms);
    // Blocks until the thread has nothing to step and no window to carve, or
    // has ended (true), or until ms have passed (false).
    bool WaitIdle(unsigned int ms);
    // Blocks until the thread's loop has ended.
    void WaitEnded();

    // Enters (true) or leaves a list's lock; an unknown list is ignored.
    void LockListParser(eFileParserList list, bool lock);
    // A hint, -1 for an unknown list.
    int GetNumParsers(eFileParserList list);
    // The caller holds the list's lock. Get* appends the parsers to out with a
    // reference each and, with clear, empties the list.
    void GetParsers(eFileParserList list, ParserList& out, bool clear);
    // Appends in's parsers (their references) to the list and empties in;
    // back-run parsers wake the thread.
    void AddParsers(eFileParserList list, ParserList& in);

protected:
    int Execute() override;

private:
    struct tagLastSector {
        std::vector<unsigned char> bytes;
        unsigned long long offset = ~0ull;  // none yet
    };

    // Carves the newly installed window; -1 when there was nothing to carve.
    int NewParser(IDRShareMemory& window);
    // The parsers accepted at one sector.
    int CreateFileParsers(IDRShareMemory& window, unsigned char* sector, int bytesToEnd,
                          unsigned long long deviceOffset, const unsigned char* previous,
                          unsigned long long previousOffset, int bytesPerSector);
    // One StartParse of every parser of the list; the parsers that did not
    // end are routed by their status.
    void RunList(eFileParserList list, bool stopFirst);
    // Places the waiting parsers whose next bytes the carved window holds.
    void PlaceWaitingParsers();
    bool PlaceInWindow(IDRFileParser& parser, IDRShareMemory& window);
    // The end of a scan: StopParse and a last StartParse of every list's parsers.
    void FinalPass();
    bool HasWork();
    void WaitForWork();
    void SetIdle(bool idle);
    void MarkEnded();

    CDRDeepScan* const m_scan;
    const GetShareBufferFunc m_getShareBuffer;
    const NotifyParserStatFunc m_notifyParserStat;
    std::recursive_mutex m_scanLock;
    std::recursive_mutex m_listLocks[4];
    ParserList m_lists[4];

    // Under m_controlLock: the thread's hand-shake with the orchestrator.
    std::mutex m_controlLock;
    std::condition_variable m_control;
    CDRRefPtr<IDRShareMemory> m_mainWindow;
    bool m_windowPending = false;  // installed, not yet carved
    bool m_carving = false;
    bool m_workAdded = false;
    bool m_idle = false;
    bool m_stop = false;
    bool m_finish = false;
    bool m_ended = false;

    // Thread-private: the parser registry, the window carved last and the
    // sector before the next one.
    CDRRefPtr<IDRFileParserMgr> m_registry;
    CDRRefPtr<IDRShareMemory> m_carvedWindow;
    tagLastSector m_lastSector;
};

// A running parser thread with one reference, or null with the failure recorded.
CDRScanParserThread* CreateScanParserThread(CDRDeepScan* scan, GetShareBufferFunc getShareBuffer,
                                            NotifyParserStatFunc notifyParserStat);

}  // namespace NORV
