// The information store: independent maps of texts, integers, doubles and
// blobs keyed by id (one id may hold one of each), plus one custom blob.
// It has no lock: its owner fills it before others read it.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "DataRecoveryCommon/IDRInformation.h"

namespace NORV {

class CDRInformation : public IDRInformation {
public:
    CDRInformation() = default;
    ~CDRInformation() override = default;

    const char* ReadInfoByType(int id, int& length) override;
    int ReadInfoByType(int id, eBasicInfoType kind, void* buffer, int bufferLength) override;
    bool WriteInfoByType(int id, eBasicInfoType kind, const void* data, int length) override;
    int GetCustomInfo(void* buffer, int bufferLength) override;
    bool SetCustomInfo(const void* data, int length) override;
    void AddNode(int id, long long value) override;
    void AddNodeDb(int id, double value) override;
    void AddNode(int id, const std::string& text) override;
    bool AddNode(int id, const void* data, int length) override;

private:
    bool WriteInteger(int id, const void* data, int length);
    bool WriteFloating(int id, const void* data, int length);

    std::unordered_map<int, std::string> m_texts;
    std::unordered_map<int, long long> m_integers;
    std::unordered_map<int, double> m_doubles;
    std::unordered_map<int, std::vector<unsigned char>> m_blobs;
    std::vector<unsigned char> m_custom;  // empty: no custom blob
};

}  // namespace NORV
