#include "FileSystemCommon/CDRFileStreamBase.h"

namespace NORV {

void* CDRFileStreamBase::GetInterface(const char* name)
{
    IDRFileStream* main = this;
    return FindInterface(name, static_cast<CDRReference*>(this), main, {{kIDRFileStreamInterface, main}});
}

bool CDRFileStreamBase::InBounds(long long offset, unsigned long long length, long long size)
{
    if (offset < 0 || size < 0 || offset > size) return false;
    return length <= static_cast<unsigned long long>(size - offset);
}

}  // namespace NORV
