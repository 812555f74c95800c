// What a file system does with a read stream, taken from the fuzz input:
// eight steps, each a read, a resize of the read window, a new size or a
// sector look-up, at offsets inside the stream or anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSystemCommon/IDRFileStream.h"
#include "FuzzInput.h"

class CStreamPlan {
public:
    explicit CStreamPlan(CFuzzInput& input);

    // Takes over the stream's reference; a null stream (refused by its
    // factory) runs nothing.
    void Run(NORV::IDRFileStream* stream) const;

private:
    struct Step {
        uint8_t kind;
        uint64_t position;
        uint32_t amount;
    };
    std::vector<Step> m_steps;
};
