// A byte stream with a 64-bit position. Failures answer -1 (or false).
#pragma once

namespace VelmoraBased {

enum VelmoraSeekOrigin { kVelmoraSeekBegin = 0, kVelmoraSeekCurrent = 1, kVelmoraSeekEnd = 2 };

class IVelmoraStream {
public:
    virtual long long GetPosition() = 0;
    virtual long long SetPosition(long long position) = 0;
    virtual long long GetSize() = 0;
    virtual bool SetSize(long long size) = 0;
    virtual int Read(void* buffer, unsigned size) = 0;
    virtual int Write(const void* data, unsigned length) = 0;
    virtual long long Seek(long long offset, VelmoraSeekOrigin origin) = 0;
    // count bytes from the source's position, or its whole content for 0;
    // the count copied, or -1 when the source ends early or a write fails.
    virtual long long CopyFrom(IVelmoraStream* source, long long count) = 0;
    virtual bool IsStream() = 0;
    virtual bool Eof() = 0;
    virtual void Free() = 0;
    virtual ~IVelmoraStream() = default;
};

}  // namespace VelmoraBased
