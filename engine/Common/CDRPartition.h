// Builds the fixed partition record from a partition's information store.
#pragma once

#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "DataRecoveryCommon/IDRInformation.h"

namespace NORV {

class CDRPartition {
public:
    // Every field from its id of `info`; absent ids, and the whole record for
    // a null store, stay zero.
    explicit CDRPartition(IDRInformation* info);
    virtual ~CDRPartition() = default;

    // Both false for a null record.
    bool GetPartitionInformation(tagPartition_Information* out) const;
    bool SetPartitionInformation(const tagPartition_Information* in);

private:
    tagPartition_Information m_info;
};

}  // namespace NORV
