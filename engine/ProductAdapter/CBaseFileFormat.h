// Base of every rename handler: reference counting, the binding to a file
// record and its stream, and one data window over the file's bytes.
//
// Offsets and the data size are 32-bit: a record of 2 GiB or more gives a
// data size of 0, so the handlers skip it rather than read a truncated file.
#pragma once

#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/IRenameFile.h"

namespace NORV {

class CBaseFileFormat : public IRenameFile, public CDRReference {
public:
    CBaseFileFormat() = default;
    ~CBaseFileFormat() override;

    // "IRenameFileInterface", "IDRUnknownInterface", "IDRReferenceInterface";
    // any other name is recorded as not found and answers the handler.
    void* GetInterface(const char* name) override;

    // Does nothing: a handler without metadata of its own.
    void RenameFile(int limit) override;
    // Takes a reference on both and gives back the earlier ones. The data size
    // becomes the record's size, unless bytes were handed in already: a
    // handler run on a block inside a file reads that block alone and never
    // needs the record's size changed.
    void Init(void* record, void* stream) override;
    // Ignored for a null buffer or a length below the data size.
    void Init(void* data, int length, int borrowed) override;
    int GetCheckNum() override { return m_checkNum; }
    void SetCheckNum(int value) override { m_checkNum = value; }

    int AddRef() override { return CDRReference::AddRef(); }
    int Release() override { return CDRReference::Release(); }
    int GetCount() override { return CDRReference::GetCount(); }
    void Free() override { CDRReference::Free(); }

    // Makes `length` bytes at `offset` readable: 0 with `data` at the offset's
    // byte and `available` the window bytes from there on (bytes the stream
    // did not deliver read as zeros), or -1 with nothing changed.
    virtual int GetBuffer(unsigned int offset, int length, int& available, unsigned char*& data);
    // True when `data` did not come from the window, so the caller owns it.
    virtual bool IsTmpBufferNeedFree(unsigned char* data, unsigned long length);

    int GetDataSize() const { return m_dataSize; }

protected:
    // The block the marker and chunk walks read at each step.
    static constexpr int kTagBlockBytes = 512;

    IDRFileInfo* GetRecord() const { return m_record.Get(); }
    IDRFileStream* GetStreamBound() const { return m_stream.Get(); }

    // The record's name as UTF-8 (wide names converted); empty without one.
    std::string GetRecordName() const;
    // The record's name becomes text + "_" + its name, text cut to at most
    // `maxBytes` at a character boundary; nothing for an empty text.
    void PrependToRecordName(const std::string& text, size_t maxBytes);
    // Copies the bytes at `offset` of a file of `sizeBytes`, at most one block,
    // into `block`, zeros past the file's end; false when they cannot be read.
    bool ReadTagBlock(unsigned long long offset, unsigned long long sizeBytes, unsigned char (&block)[kTagBlockBytes]);

private:
    bool WindowServes(unsigned int offset, int length) const;
    void FillWindow(unsigned int offset, unsigned int length);

    // The window: the caller's bytes while borrowed, else m_ownedWindow's.
    unsigned char* m_window = nullptr;
    int m_windowLength = 0;
    int m_borrowed = 0;
    int m_dataSize = 0;
    int m_windowOffset = 0;
    bool m_sizeFromBuffer = false;
    std::vector<unsigned char> m_ownedWindow;
    CDRRefPtr<IDRFileInfo> m_record;
    int m_checkNum = 0;
    CDRRefPtr<IDRFileStream> m_stream;
};

// A plain handler that renames nothing.
IRenameFile* CreateBaseRename();

}  // namespace NORV
