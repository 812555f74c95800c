// The rename handler of TIFF files, also run by the JPEG and PNG handlers on
// the EXIF block they find. It reads the first image directory and the EXIF
// sub-directory it points to (TIFF Revision 6.0; Exif 2.3 for the
// sub-directory), names the file from the document name, the image
// description, the maker and model or the software, and sets the record's
// creation time from the date of exposure and its modification time from
// the date of the last change.
#pragma once

#include <cstdint>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/CBaseFileFormat.h"

namespace NORV {

// Check-number bits: a field whose bit is set is not read (again).
enum eTiffFound : int {
    kTiffFoundMaker = 0x1,
    kTiffFoundModel = 0x2,
    kTiffFoundDescription = 0x4,
    kTiffFoundTimeTaken = 0x10,
    kTiffFoundTimeChanged = 0x20,
    kTiffFoundDocumentName = 0x100,
    kTiffFoundAll = 0x137,
};

class CTiffFileFormat final : public CBaseFileFormat {
public:
    void RenameFile(int limit) override;

    // The header (8 bytes) against the magic, then the first directory with
    // the EXIF sub-directory it names. False when nothing could be walked.
    bool CheckTiffIFH(const uint8_t* magic, const uint8_t* header, int length);
    // The directory at `offset`; `start` holds its first `length` bytes.
    bool CheckTiffIFD(uint32_t offset, const uint8_t* start, int length);
    // One 12-byte directory entry.
    void CheckTiffED(const uint8_t* entry);
    // The ASCII text an entry holds; empty when it holds none.
    std::string CheckTiffEDStr(const uint8_t* entry);
    // The date and time an entry holds; 0 when valid, else -1.
    int CheckTiffEDStr(const uint8_t* entry, tagDRVTIME_& time);

    bool GetCreateTime(tagDRVTIME_& time) const;
    bool GetModTime(tagDRVTIME_& time) const;

private:
    uint16_t Read16(const uint8_t* bytes) const;
    uint32_t Read32(const uint8_t* bytes) const;
    // The directory at `offset` read through the window; false when it
    // lies outside the data.
    bool WalkDirectoryAt(uint32_t offset);
    void SetTextOnce(const uint8_t* entry, std::string& field, int flag);
    void SetTimeOnce(const uint8_t* entry, tagDRVTIME_& field, bool& valid, int flag);
    std::string Title() const;
    void ApplyTimes();

    int m_bigEndian = 0;
    std::string m_maker;
    std::string m_model;
    std::string m_description;
    std::string m_software;
    std::string m_documentName;
    tagDRVTIME_ m_timeTaken{};
    tagDRVTIME_ m_timeChanged{};
    bool m_timeTakenValid = false;
    bool m_timeChangedValid = false;
    // The EXIF sub-directory named by the first directory; 0 when none.
    uint32_t m_exifOffset = 0;
};

IRenameFile* CreateTiffRename();

}  // namespace NORV
