/*
 * Opens the file in the constructor and hands its descriptor to the handle stream; the destructor
 * closes that descriptor.
 */
#include "CVelmoraFileStream.h"

#include "VelmoraFileUtil.h"

namespace VelmoraBased {

CVelmoraFileStream::CVelmoraFileStream(const char* path, unsigned short mode)
    : CVelmoraHandleStream(velmora_file_open(path, mode))
{
}

CVelmoraFileStream::~CVelmoraFileStream() { velmora_file_close(m_fd); }

}  // namespace VelmoraBased
