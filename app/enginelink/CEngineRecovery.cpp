/*
 * Binds one engine recovery run to a progress record it owns. The record points at m_slots, one
 * slot per file, which the engine fills with outcome blocks while advancing nextIndex.
 * TakeOutcomes and TakeLostRows return only what was added since their last call, tracked by
 * m_taken and m_lostTaken. The destructor leaves the run before it frees the blocks.
 */
#include "CEngineRecovery.h"

#include <algorithm>
#include <cstring>

#include "EngineOutcomes.h"
#include "EngineViews.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// The name of an outcome block, bounded by its own length field.
QString OutcomeName(const tagRecoverEntry& entry)
{
    // A negative length reads as 0, giving an empty name. strnlen stops at the first NUL within
    // the length: with nameLength 8 and a NUL at 5, five bytes are read.
    const size_t length = entry.nameLength > 0 ? static_cast<size_t>(entry.nameLength) : 0;
    return QString::fromUtf8(entry.name, static_cast<int>(strnlen(entry.name, length)));
}

}  // namespace

CEngineRecovery::CEngineRecovery(unsigned int fileCount)
    : CEngineTask(eEngineTask::Recovery), m_progress(std::make_unique<tagRecoverProgessInfo>()), m_slots(fileCount)
{
    // The capacity equals the slot count, which bounds the indices the record hands out.
    m_progress->entries = m_slots.data();
    m_progress->capacity = fileCount;
    // Its folder is the dated one, made new whatever is at its name.
    m_progress->ownFolder = true;
}

CEngineRecovery::~CEngineRecovery()
{
    // The base would leave the run only once the record below had gone.
    Leave();
    // Each non-null slot holds a block from the engine and is released through the engine's free
    // call.
    for (tagRecoverEntry* entry : m_slots) {
        if (entry) NORV::FreeMemoryForExternal(entry);
    }
}

std::unique_ptr<CEngineRecovery> EngineLink::StartRecovery(const QByteArray& folder, unsigned int fileCount,
                                                           const tagExportSelection& selection)
{
    std::unique_ptr<CEngineRecovery> run(new CEngineRecovery(fileCount));
    QByteArray path = folder;
    tagCALLFUNCTIONPARA para = SelectionWord(selection);
    tagTreeListInfo views = TreeListInfo(selection);
    tagRecoverProgessInfo* progress = run->m_progress.get();
    // Begin calls the start function before it returns, so the captured locals outlive it.
    run->Begin([&] { return GetScanDrive()->StartRecover(path.data(), &para, progress, &views); });
    return run;
}

std::unique_ptr<CEngineRecovery> EngineLink::StartRecovery(const QByteArray& folder,
                                                           const tagExportSelection& selection,
                                                           const tagSTD_FILEINFO& file)
{
    // The single-file run has one slot.
    std::unique_ptr<CEngineRecovery> run(new CEngineRecovery(1));
    QByteArray path = folder;
    tagCALLFUNCTIONPARA para = SelectionWord(selection);
    tagTreeListInfo views = TreeListInfo(selection);
    tagRecoverProgessInfo* progress = run->m_progress.get();
    run->Begin([&] { return GetScanDrive()->StartRecoverFile(path.data(), &para, progress, &views, file); });
    return run;
}

std::vector<EngineOutcomeRow> CEngineRecovery::TakeOutcomes()
{
    std::vector<EngineOutcomeRow> rows;
    // Acquire load: entries below this index are read only after it has been loaded.
    const uint32_t filled = m_progress->nextIndex.load(std::memory_order_acquire);
    // For example, with 12 filled, a capacity of 10 and m_taken 4, rows 4 to 9 are returned and
    // m_taken becomes 10.
    const uint32_t limit = std::min(filled, m_progress->capacity);
    for (uint32_t i = m_taken; i < limit; ++i) {
        const tagRecoverEntry* entry = m_slots[i];
        if (entry) rows.push_back({OutcomeName(*entry), EngineOutcome(entry->result)});
    }
    // The max keeps m_taken from moving back.
    m_taken = std::max(m_taken, limit);
    return rows;
}

QString CEngineRecovery::CurrentName() const { return QString::fromUtf8(m_progress->GetCurrentName().c_str()); }

std::vector<uint32_t> CEngineRecovery::TakeLostRows()
{
    std::vector<uint32_t> rows;
    const std::vector<uint32_t>& lost = m_progress->lostEntries;
    for (; m_lostTaken < lost.size(); ++m_lostTaken)
        if (lost[m_lostTaken] < m_taken && m_slots[lost[m_lostTaken]]) rows.push_back(lost[m_lostTaken]);
    return rows;
}

QString CEngineRecovery::FolderMade() const { return QString::fromStdString(m_progress->GetFolderMade()); }

bool CEngineRecovery::AllRecorded() const
{
    // A run that ends before every slot is filled stays false.
    return m_progress->nextIndex.load(std::memory_order_acquire) == m_progress->capacity;
}
