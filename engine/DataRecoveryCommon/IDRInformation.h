// A typed key/value store through which devices and partitions describe
// themselves. It carries no reference count: its owner deletes it.
#pragma once

#include <string>

namespace NORV {

// The kind of a value. Kinds 1 to 8 share one map of signed 64-bit values and
// kinds 9 and 10 one map of doubles: once stored, the kind says nothing of width.
enum eBasicInfoType : int {
    kBasicInfoBlob = 0,
    kBasicInfoInt8 = 1,
    kBasicInfoUInt8 = 2,
    kBasicInfoInt16 = 3,
    kBasicInfoUInt16 = 4,
    kBasicInfoInt32 = 5,
    kBasicInfoUInt32 = 6,
    kBasicInfoInt64 = 7,
    kBasicInfoUInt64 = 8,
    kBasicInfoFloat = 9,
    kBasicInfoDouble = 10,
    kBasicInfoText = 11,
};

class IDRInformation {
public:
    // The characters of text `id` and their count in `length`; null (length
    // untouched) when the id holds no text. Valid until that text changes.
    virtual const char* ReadInfoByType(int id, int& length) = 0;
    // Copies the value of that kind: 0 when copied; the bytes needed when the
    // buffer is too small (8 for numbers, the stored length for blobs and
    // texts, which are copied without a terminator); -1 for a null buffer, a
    // length of 0 or less, a bad kind, an absent value, or a buffer over 8
    // bytes for an integer.
    virtual int ReadInfoByType(int id, eBasicInfoType kind, void* buffer, int bufferLength) = 0;
    // Integers take 1, 2, 4 or 8 bytes (the shorter ones unsigned), floating
    // kinds 4 or 8; a text is read up to its zero, within `length` bytes.
    virtual bool WriteInfoByType(int id, eBasicInfoType kind, const void* data, int length) = 0;
    // The custom blob: 0 when copied, its length when the buffer is smaller,
    // -1 without a buffer or a blob.
    virtual int GetCustomInfo(void* buffer, int bufferLength) = 0;
    virtual bool SetCustomInfo(const void* data, int length) = 0;
    virtual ~IDRInformation() = default;
    virtual void AddNode(int id, long long value) = 0;
    virtual void AddNodeDb(int id, double value) = 0;
    virtual void AddNode(int id, const std::string& text) = 0;
    // False for null data or a length of 0 or less.
    virtual bool AddNode(int id, const void* data, int length) = 0;
};

}  // namespace NORV
