// The ordered list of uninstall reasons of the application.
#pragma once

#include <memory>
#include <vector>

#include "CKVQUninstallReasonInfo.h"

class CKVQUninstallReasonsInfo : public IKVQUninstallReasonsInfo {
public:
    CKVQUninstallReasonsInfo() = default;
    // Deep-copies every item, since unique_ptr members cannot be copied. CKVQData::Clone depends
    // on this, because it copy-constructs the payload.
    CKVQUninstallReasonsInfo(const CKVQUninstallReasonsInfo& other)
    {
        for (const auto& item : other.m_items) m_items.push_back(std::make_unique<CKVQUninstallReasonInfo>(*item));
    }
    // Only copy construction duplicates a list; assignment is not available.
    CKVQUninstallReasonsInfo& operator=(const CKVQUninstallReasonsInfo&) = delete;

    int GetReasonCount() override { return static_cast<int>(m_items.size()); }
    IKVQUninstallReasonInfo* GetReasonInfo(int index) override
    {
        // A negative or out-of-range index answers null instead of throwing.
        return index < 0 || index >= GetReasonCount() ? nullptr : m_items[static_cast<size_t>(index)].get();
    }
    // Takes ownership.
    void AddReasonInfo(CKVQUninstallReasonInfo* item) { m_items.emplace_back(item); }

private:
    // The index order is the insertion order.
    std::vector<std::unique_ptr<CKVQUninstallReasonInfo>> m_items;
};
