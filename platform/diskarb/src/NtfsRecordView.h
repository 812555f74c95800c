// An MFT record ("FILE" record header, its update sequence) and the headers
// of the attributes it holds. All fields little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ByteSpan.h"

namespace diskarb {

// The first rule a record breaks, in the order Check tests them.
enum class eNtfsRecordCheck {
    Ok,
    TooShort,           // less than the 48-byte header
    BadMagic,           // not "FILE"
    BadFixupCount,      // fewer than two words, or more sectors than the record holds
    FixupOutside,       // the update sequence runs past the record
    TornSector,         // a sector's last word differs from the check value
    BadFirstAttribute,  // the first attribute starts past the bytes in use
};

class CNtfsRecordView {
public:
    static eNtfsRecordCheck Check(ByteSpan bytes);
    static std::optional<CNtfsRecordView> From(ByteSpan bytes);

    // Puts the saved words back at the sector tails. record holds the bytes
    // this view was made from.
    void ApplyFixups(std::vector<uint8_t>& record) const;
    // The attributes, from the first to the end of the bytes in use.
    ByteSpan Attributes() const;

private:
    explicit CNtfsRecordView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

// The first rule an attribute header breaks, in the order Check tests them.
enum class eNtfsAttributeCheck {
    Ok,
    EndMarker,  // the list ends here: no attribute
    TooShort,   // less than the 24-byte header left
    BadLength,  // shorter than its header or longer than what is left
    BadValue,   // a resident value that runs past its attribute
};

class CNtfsAttributeView {
public:
    // bytes run from the attribute to the end of the record's bytes in use.
    static eNtfsAttributeCheck Check(ByteSpan bytes);
    static std::optional<CNtfsAttributeView> From(ByteSpan bytes);

    uint32_t Type() const { return ReadLe32(m_bytes, 0); }
    uint32_t Length() const { return ReadLe32(m_bytes, 4); }
    bool IsResident() const { return m_bytes.data[8] == 0; }
    // A resident attribute's value; empty for a non-resident one.
    ByteSpan Value() const;

private:
    explicit CNtfsAttributeView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace diskarb
