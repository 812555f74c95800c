// A started recording.
#pragma once

#include <string>

#include "IKVQPayloads.h"

// Getters answer "" for unset fields. Each pointer lasts until the matching setter runs or the
// object is destroyed.
class CKVQRecordStartInfo : public IKVQRecordStartInfo {
public:
    const char* GetId() override { return m_id.c_str(); }
    const char* GetFileName() override { return m_fileName.c_str(); }
    const char* GetFullName() override { return m_fullName.c_str(); }
    const char* GetVideoName() override { return m_videoName.c_str(); }

    // Each setter moves its by-value argument into the member.
    void SetId(std::string value) { m_id = std::move(value); }
    void SetFileName(std::string value) { m_fileName = std::move(value); }
    void SetFullName(std::string value) { m_fullName = std::move(value); }
    void SetVideoName(std::string value) { m_videoName = std::move(value); }

private:
    std::string m_id;
    std::string m_fileName;
    std::string m_fullName;
    std::string m_videoName;
};
