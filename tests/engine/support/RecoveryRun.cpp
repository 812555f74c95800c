/*
 * Drives the engine's recovery task for tests and decodes what it reports. The run owns a fixed
 * array of entry slots that the progress record points at; the task fills slots during Run,
 * Outcomes decodes the filled ones afterwards, and the destructor frees them. FilesBelow reads
 * back what recovery wrote to the destination folder.
 */
#include "RecoveryRun.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace NORV;

CRecoveryRun::CRecoveryRun(uint32_t capacity) : m_slots(capacity, nullptr)
{
    // progress points into m_slots' buffer, so m_slots must never be resized.
    progress.entries = m_slots.data();
    progress.capacity = capacity;
}

CRecoveryRun::~CRecoveryRun()
{
    // Slots start null, so delete[] does nothing for unused ones.
    for (tagRecoverEntry* entry : m_slots) delete[] reinterpret_cast<uint8_t*>(entry);
}

bool CRecoveryRun::Run(CDRProductAdapter& adapter, const std::string& destination, uint32_t selectionWord,
                       const tagTreeListInfo& views, unsigned long long fileCount,
                       std::optional<unsigned long long> singleFile)
{
    tagSTARTRECOVERPARA para;
    para.folder = destination;
    para.selection.word = selectionWord;
    para.views = views;
    para.progress = &progress;
    // Only the fourth counter is set, to the file count the caller gives.
    para.counters[3] = fileCount;
    para.singleFile = singleFile;
    const CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.StartTask(&para, static_cast<int>(sizeof(para)), kTaskRecover));
    // endState is set only when the task started and Wait succeeded.
    if (!task || !task->Wait(120000)) return false;
    endState = task->GetState();
    return true;
}

std::vector<tagRecoveryOutcome> CRecoveryRun::Outcomes() const
{
    std::vector<tagRecoveryOutcome> outcomes;
    // The task may count past the capacity: nextIndex 70 with capacity 64 decodes 64 slots.
    const uint32_t stored = std::min(progress.nextIndex.load(), progress.capacity);
    for (uint32_t i = 0; i < stored; ++i) {
        const auto* block = reinterpret_cast<const uint8_t*>(m_slots[i]);
        if (!block) continue;
        tagRecoveryOutcome outcome;
        int32_t nameBytes = 0;
        std::memcpy(&outcome.outcome, block, 4);
        std::memcpy(&nameBytes, block + 4, 4);
        std::memcpy(&outcome.size, block + 8, 8);
        std::memcpy(&outcome.extension, block + 16, 8);
        // The name length includes a terminator: 6 gives a 5-character name, and zero or a
        // negative value gives an empty name.
        outcome.name.assign(reinterpret_cast<const char*>(block + kOutcomeHeaderBytes),
                            static_cast<size_t>(nameBytes > 0 ? nameBytes - 1 : 0));
        outcomes.push_back(outcome);
    }
    return outcomes;
}

std::map<std::string, std::string> FilesBelow(const std::string& root)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    // The error_code overloads stop the walk at the first error and return what was read so far; a
    // missing root gives an empty map.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[std::filesystem::relative(it->path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}
