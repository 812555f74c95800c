// ZIP archives (the published ZIP application note): local file headers,
// data descriptors, the central directory and its end records are walked
// one after the other; the sum of the records is the archive's size. An
// entry whose sizes stand only in its data descriptor (written by streaming
// writers) is searched forward to that descriptor.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRZipRecordParser : public CDRContentFileParser {
public:
    // The four-byte record signatures ("PK" and a kind).
    enum class eZipRecord { None, Local, Central, EndOfDirectory, Zip64End, Zip64Locator, Descriptor };
    static eZipRecord RecordAt(const uint8_t* bytes, size_t length);

protected:
    explicit CDRZipRecordParser(const tagFILE_PARSER_PARA& para);

    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;

    // Whether the classic end record ends the archive, or the bytes behind it decide.
    virtual bool EndsAtEndRecord() const = 0;
    // The end of a walk that cannot go on: complete only behind an end record.
    int EndOfRecords() const;
    // A member name of a local or central header that lies in the window.
    virtual void OnMemberName(const uint8_t* name, size_t length) = 0;
    // The first record, at the start offset: answers PARSER_STAT_END to refuse it.
    virtual int OnFirstRecord(const uint8_t*, size_t) { return kGoOn; }

private:
    int RecordStep(const uint8_t* bytes, size_t remaining);
    int LocalStep(const uint8_t* bytes, size_t remaining);
    int DescriptorStep(const uint8_t* bytes, size_t remaining);
    int SearchStep(const uint8_t* bytes, size_t remaining);
    int Take(unsigned long long length);

    bool m_searching = false;           // inside an entry whose size stands in its descriptor
    bool m_endRecordSeen = false;       // the last archive walked ended with its end record
    bool m_zip64Entry = false;          // that entry's descriptor holds 64-bit sizes
    unsigned long long m_searched = 0;  // bytes of that entry's data passed so far
};

}  // namespace NORV
