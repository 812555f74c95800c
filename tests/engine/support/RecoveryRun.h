// Runs the recovery task the way the results page starts it and keeps the
// outcome blocks it records.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRRecoverRecords.h"

struct tagRecoveryOutcome {
    int32_t outcome = 0;
    uint64_t size = 0;
    uint64_t extension = 0;
    std::string name;
};

class CRecoveryRun {
public:
    explicit CRecoveryRun(uint32_t capacity = 64);
    ~CRecoveryRun();
    CRecoveryRun(const CRecoveryRun&) = delete;
    CRecoveryRun& operator=(const CRecoveryRun&) = delete;

    // Starts task 3 with the record and waits for it; false when it did not
    // start or end in time. With a single file, that file alone is recovered.
    bool Run(NORV::CDRProductAdapter& adapter, const std::string& destination, uint32_t selectionWord,
             const tagTreeListInfo& views, unsigned long long fileCount = 0,
             std::optional<unsigned long long> singleFile = std::nullopt);

    std::vector<tagRecoveryOutcome> Outcomes() const;
    tagRecoverProgessInfo progress;
    // The task's state once Run has waited for it (3 finished, 4 failed).
    int endState = 0;

private:
    std::vector<tagRecoverEntry*> m_slots;
};

// Every regular file below root by its path relative to root, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& root);
