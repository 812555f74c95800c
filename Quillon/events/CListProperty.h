// A property holding a list of texts: the items run together without
// separators, and one length per item.
#pragma once

#include <string>
#include <vector>

#include "IProperty.h"

namespace quillon {

class CListProperty : public IProperty {
public:
    // At most this many lengths are kept.
    static constexpr int kMaxLengths = 500;

    // packed is kept up to its first zero byte (none for null); the first
    // count lengths (at most kMaxLengths) when lengths is not null.
    CListProperty(std::string key, const char* packed, const int* lengths, int count);
    int GetType() const override { return kListProperty; }
    std::string GetKey() const override { return m_key; }
    const std::string& GetPacked() const { return m_packed; }
    const std::vector<int>& GetLengths() const { return m_lengths; }

private:
    std::string m_key;
    std::string m_packed;
    std::vector<int> m_lengths;
};

}  // namespace quillon
