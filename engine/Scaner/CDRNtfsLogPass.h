// The NTFS fast scan's pass over the log file ($LogFile): while the MFT is
// read it collects the MFT record images of every log record page; during
// the rebuild it judges each image against the MFT record now at its
// number and files the images that show what the MFT no longer does (a
// file whose slot was reused or emptied, a folder moved into the recycle
// bin). Pages are 4096 bytes whatever the cluster size; each page is found
// through the log file's own runs and read on its own, so the log is never
// held whole.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "FileSystemCommon/CDRNtfsLogFile.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRNtfsFolderTree;
class CDRNtfsRecordTable;
class CDRTaskCtrl;

class CDRNtfsLogPass {
public:
    // Collects the pages of the log file's data, `dataBytes` long (cut to
    // `limitBytes`), read through `data`, a stream over its runs whose
    // sectors are `bytesPerSector` long. False only when the page list
    // cannot be made (the failure recorded).
    bool Collect(IDRFileStream& data, uint64_t dataBytes, uint64_t limitBytes, int bytesPerSector);

    // Decides which images are kept (use flag) and puts the images of empty
    // slots that are not files into those slots.
    void Judge(CDRNtfsRecordTable& table, CDRTaskCtrl* task);
    // Files every kept image through the folder tree.
    void Revive(CDRNtfsRecordTable& table, CDRNtfsFolderTree& tree);
    void Clear();

private:
    using PageRecords = std::vector<std::unique_ptr<tagLOGFILEINFO>>;
    void ReadPage(IDRFileStream& data, uint64_t pageIndex, uint64_t address, std::vector<unsigned char>& page);
    // The page lists in page order.
    template <class Visit>
    void ForEachImage(Visit visit);

    std::unique_ptr<CDRNtfsLogFile> m_logFile;
    std::map<uint64_t, PageRecords> m_pageRecords;
};

}  // namespace NORV
