// One uninstall reason: its id and its text.
#pragma once

#include <string>

#include "IKVQPayloads.h"

// Default-copyable, which CKVQUninstallReasonsInfo relies on when it copies each item. Getters
// answer "" until set.
class CKVQUninstallReasonInfo : public IKVQUninstallReasonInfo {
public:
    const char* GetReasonId() override { return m_reasonId.c_str(); }
    const char* GetContent() override { return m_content.c_str(); }

    void SetReasonId(std::string value) { m_reasonId = std::move(value); }
    void SetContent(std::string value) { m_content = std::move(value); }

private:
    std::string m_reasonId;
    std::string m_content;
};
