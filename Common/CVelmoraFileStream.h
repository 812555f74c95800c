// A stream over a file it opens (velmora_file_open) and closes when destroyed.
#pragma once

#include "CVelmoraHandleStream.h"

namespace VelmoraBased {

class CVelmoraFileStream : public CVelmoraHandleStream {
public:
    CVelmoraFileStream(const char* path, unsigned short mode);
    ~CVelmoraFileStream() override;
    CVelmoraFileStream(const CVelmoraFileStream&) = delete;
    CVelmoraFileStream& operator=(const CVelmoraFileStream&) = delete;
};

}  // namespace VelmoraBased
