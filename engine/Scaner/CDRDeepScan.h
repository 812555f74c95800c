// The scan orchestrator: one per scan, on the scan task's thread. It files the
// scanned volume in the data manager, runs the fast scan of every known file
// system in the scanned range, covers the gaps between them with raw ranges
// and, when asked to, carves the whole range: it reads 16 MiB windows one
// ahead of the parser thread, so that reading the next window overlaps the
// carving of the current one, serves parsers whose next bytes lie outside the
// windows carved so far, and files what the parsers find.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileNodeList.h"
#include "FileParser/IDRFileParser.h"
#include "FileParser/IDRFileParserMgr.h"
#include "FileParser/IDRShareMemory.h"
#include "Scaner/CDRBaseScan.h"
#include "Scaner/CDRScanParserThread.h"
#include "Scaner/CDRTimerThread.h"
#include "Scaner/DRDeepScanHooks.h"
#include "Scaner/DRScanCaches.h"
#include "Scaner/IDRFileSystemDrv.h"
#include "Scaner/IDRFileSystemDrvMgr.h"

namespace NORV {

class CDRScanThread;

class CDRDeepScan : public CDRBaseScan {
public:
    static constexpr unsigned long long kWindowBytes = kDeepScanWindowBytes;
    // The least a window built for one parser holds.
    static constexpr unsigned long long kLeastServedBytes = 4096;
    // What a parser whose next bytes straddle two held windows gets of the
    // second: enough to walk on without copying a whole window.
    static constexpr unsigned long long kStraddleJoinBytes = 1ull << 20;
    static constexpr int kTimerPeriodMs = 1000;

    CDRDeepScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task, int scanType);
    ~CDRDeepScan() override;

    // Runs the whole scan; -1 when it cannot start (nothing is scanned then).
    virtual int StartScan();

    // Steps of the fast-scan phase.
    int GetFastScanFileSystems(IDRDevice* device, std::vector<CDRRefPtr<IDRFileSystem>>& out);
    // Where the farthest volume the scan reads ends, in device bytes, as the
    // volumes' own records count it: the scanned one's and each one given.
    unsigned long long ScannedVolumesEnd(const std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems) const;
    // The whole scan's passes and their shares, before the first runs.
    void PlanWholeScan(const std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems);
    int StartFastScan(std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems);
    int CheckFastScan2Deep(IDRDevice* device, std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers,
                           std::vector<CDRRefPtr<IDRFileSystem>>& fileSystems);
    // The driver's volume record filed in the data manager: its id, -1.
    long long InsertFileSystemInfo(IDRFileSystemDrv* driver);

    // The carving phase over the drivers of the fast-scan phase; -1 when it cannot start.
    int DeepScan(std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers);

    // Parser outcomes (on the parser thread).
    int ParserStatCheck(IDRFileParser* parser);
    int CheckBootNode(IDRFileParser* parser);
    IDRFileSystemDrv* GetFileSystemDrvFileInfo(IDRFileInfo* record, unsigned long long& bootOffset);
    bool CheckBootDup(IDRFileSystemDrv* driver, unsigned long long offset, unsigned long long type);
    bool GetOldBoot(unsigned long long offset, bool& found, unsigned long long& type);
    unsigned long long GetLastBootOffset();
    // The group the node joined with one reference for the caller, or null.
    IDRFileNodeList* InsertFileNode2GroupEx(IDRFileNode* node);
    void LockGroupListNotify(unsigned long long offset);
    // For the node grouping: the device offset up to which carved nodes may be
    // grouped, and the driver whose range holds the carving position (one
    // reference; null between known ranges) with its range start.
    unsigned long long GetGroupBoundary() const { return m_groupBoundary; }
    IDRFileSystemDrv* GetCurrentDriver();
    unsigned long long GetCurrentRangeStart() const { return m_rangeStart; }

    // The drivers known by volume: fast-scanned ones and those of carved boot sectors.
    int AddCacheMapVecFSDrv(unsigned long long type, unsigned long long offset, int category, IDRFileSystemDrv* driver);
    void Insert2OldBootOffset(unsigned long long offset);
    void Insert2OldBootNode(unsigned long long offset, IDRFileSystemDrv* driver);
    std::vector<unsigned long long> GetBootOffsets();
    // The drivers cached under a type, in the order they were entered.
    std::vector<CDRRefPtr<IDRFileSystemDrv>> GetCachedDrivers(unsigned long long type);

    // For the parser thread. Under the position lock: the bytes the window
    // holds from the carving position, which moves to the window's end; a
    // window holding less than a sector moves it on by one sector and gives -1.
    long long TakeCarvingRange(IDRShareMemory& window);
    void SetParserIdle(bool idle);
    IDRFileSystem* GetFileSystem() { return m_fileSystem.Get(); }
    // Gives the parser the window when it holds all the parser's next bytes.
    static bool PlaceParser(IDRFileParser& parser, IDRShareMemory& window, IDRFileSystem* fileSystem);

    // Callbacks handed to every parser (they call neither).
    static int GetShareBuffer(IDRUnknown*& window, void* context, int, int, int, bool);
    static int NotifyParserStat(void* context, IDRUnknown* parser);
    static void TimerProc(void* context);

    unsigned long long GetScanStart() const { return m_scanStart; }
    unsigned long long GetScanEnd() const { return m_scanEnd; }
    unsigned long long GetCarvingPosition();

    // For the filter thread. The driver first cache handed over (it is left
    // empty); a cached driver of the same volume there, one reference, null.
    void TakeDriverFirstCache(DriverCache& out);
    IDRFileSystemDrv* CheckFirstCacheDuplicate(unsigned long long type, unsigned long long offset,
                                               IDRFileSystemDrv* driver);
    // The driver of a boot offset, one reference; null (the offset is then forgotten).
    IDRFileSystemDrv* GetBootNodeDriver(unsigned long long offset);
    // Forgets the boot-offset drivers whose volume ends below `mark`.
    void RetireBootNodes(unsigned long long mark);
    // Offers a group to a driver that has not seen it; what the group made of it, -1.
    int InsertFileNodeList2System(IDRFileSystemDrv* driver, IDRFileNodeList* group, int category);
    // Borrowed: the filter thread of the carving phase, the data manager, the task.
    IDRDeepScanFilter* GetFilter() const { return m_filter.Get(); }
    IDRDataManager* GetDataManager() const { return m_dataManager.Get(); }
    IDRTaskCtrl* GetTask() const { return m_task.Get(); }

private:
    enum class eLoopEnd { Done, Stopped, Forced, Failed };

    // The carving loop and its steps.
    eLoopEnd CarveRange(std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers);
    void FollowDriver(std::vector<CDRRefPtr<IDRFileSystemDrv>>& drivers, size_t& index);
    int GetNewShareBuffer();
    CDRRefPtr<IDRShareMemory> ReadWindow(unsigned long long offset);
    // Serves parsers waiting for bytes the next main windows will not bring;
    // at the end every parser whose bytes lie inside the range. Their count.
    int ServeLaggingParsers(bool atEnd);
    // A window for a parser that needs `size` bytes from `offset`: a held
    // window, two held windows joined, or a window's worth read again.
    CDRRefPtr<IDRShareMemory> BuildWindow(unsigned long long offset, unsigned long long size);
    // The held window that holds `least` bytes from `start`, shared; else the
    // tail of the one holding `start` joined to the head of the next; null.
    CDRRefPtr<IDRShareMemory> JoinHeldWindows(unsigned long long start, unsigned long long least);
    // Lets every parser still waiting for bytes of the range have them.
    void DrainParsers();
    void StopThreads(bool finishParsers);
    void MergeCaches();
    void WaitWhilePaused();
    int ReadTaskState();
    void ClearResource();

    // Carved-file outcome.
    void FileCarvedRecord(IDRFileParser& parser);
    void ReportProgress(IDRFileInfo& record);
    void EnterDriver(unsigned long long type, unsigned long long offset, IDRFileSystemDrv* driver);

    const int m_scanType;
    CDRScanThread* m_scanThread = nullptr;  // the task seen as a scan task, when it is one
    CDRRefPtr<IDRFileParserMgr> m_registry;

    // Range and windows, under m_positionLock.
    std::mutex m_positionLock;
    unsigned long long m_scanStart = 0;
    unsigned long long m_scanEnd = 0;
    unsigned long long m_carvingPosition = 0;
    CDRRefPtr<IDRShareMemory> m_mainWindow;
    CDRRefPtr<IDRShareMemory> m_previousWindow;
    CDRRefPtr<IDRShareMemory> m_readAheadWindow;
    unsigned long long m_mainStart = 0;
    unsigned long long m_mainEnd = 0;
    unsigned long long m_windowBytes = kWindowBytes;

    // Current driver, under m_driverLock.
    std::mutex m_driverLock;
    CDRRefPtr<IDRFileSystemDrv> m_currentDriver;
    unsigned long long m_rangeEnd = 0;
    std::atomic<unsigned long long> m_rangeStart{~0ull};

    // Caches of drivers, boot offsets and node groups.
    std::recursive_mutex m_driverCacheLock;
    std::recursive_mutex m_nodeCacheLock;
    std::recursive_mutex m_bootOffsetLock;
    std::recursive_mutex m_bootNodeLock;
    DriverCache m_driverCache;
    std::map<unsigned long long, CDRRefPtr<IDRFileSystemDrv>> m_bootNodes;
    std::vector<unsigned long long> m_bootOffsets;
    unsigned long long m_lastBootOffset = ~0ull;
    // Without a node grouping the accepted structure nodes are kept as found, by file-system type.
    std::map<unsigned long long, std::vector<CDRRefPtr<IDRFileNode>>> m_keptNodes;
    std::atomic<unsigned long long> m_groupBoundary{~0ull};

    // Threads of the carving phase.
    CDRRefPtr<CDRScanParserThread> m_parserThread;
    CDRRefPtr<IDRDeepScanFilter> m_filter;
    CDRRefPtr<CDRTimerThread> m_timer;
    std::atomic<int> m_timerTicks{0};
    std::atomic<int> m_idleTicks{0};
    std::atomic<bool> m_idle{false};
};

}  // namespace NORV
