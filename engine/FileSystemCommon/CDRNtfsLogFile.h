// MFT record images kept in the record pages of the NTFS log file ($LogFile,
// "NTFS on-disk format": log record pages, "RCRD", 4096 bytes, protected by
// an update sequence over 512-byte strides). An image can describe a file
// whose own MFT record no longer does; each usable image becomes a recovery
// record. The pages are untrusted: every table and image is bounded by the
// page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileInfo/IDRFileInfo.h"

namespace NORV {

// One file found in a log page.
struct tagLOGFILEINFO {
    uint64_t mftNumber = 0;
    uint64_t parentNumber = 0;
    DR_FILE_INFORMATION info{};
    std::string name;   // UTF-8
    bool made = false;  // the fast scan clears it once the record is placed
};

class CDRNtfsLogFile {
public:
    static constexpr int kPageBytes = 4096;
    // A log file holds at most 4 GiB of pages; a longer list is damage.
    static constexpr int kMaxPages = 1 << 20;

    // Copies up to kMaxPages of the page block addresses (none for a null list).
    CDRNtfsLogFile(const unsigned long long* addresses, int count);

    // The address of page index, or -1 when there is none.
    long long GetPageBlockAddr(int index) const;
    int GetPageCount() const { return static_cast<int>(m_addresses.size()); }

private:
    std::vector<unsigned long long> m_addresses;
};

// 0 when the page is a log record page whose update sequence holds; the
// sequence is then restored in place. -1 otherwise (entries restored before
// the failing sector stay restored).
int CheckLogSequenceLogPage(unsigned char* page, int length);
// Copies the which-th (from 0) MFT record image found from start into the
// destination; returns the offset just after it and sets offset to its
// start, or -1 when there is none.
int GetMftRecordFromLogPage(unsigned char* page, int length, unsigned char* destination, int destinationSize,
                            int reserved, int start, int which, int& offset);
// A recovery record from one 1024-byte record image; 0 when one was made.
int GetFileInfoFromMftRecord(unsigned long long position, unsigned char* image, int length, int bytesPerSector,
                             tagLOGFILEINFO& out);
// Appends a new record for every usable image of the page; 0, or -1 for a
// page that is not a valid log record page.
int GetFileInfoFromLogPage(unsigned long long base, unsigned char* page, int length, std::vector<tagLOGFILEINFO*>* out,
                           int bytesPerSector);

}  // namespace NORV
