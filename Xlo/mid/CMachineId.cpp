/*
 * Builds the identifier text once and lays it into a fixed 386-byte record: four 64-byte version
 * slots at 2, 66, 130 and 194, the full text at 258, and zeros elsewhere. The current text starts
 * as a separate 64-byte copy, and SetMidVersion can point it at a slot instead. Compute must run
 * before the getters return anything but empty text.
 */
#include "CMachineId.h"

#include <uuid/uuid.h>

#include <cstring>

#include "Md5Hex.h"

namespace xlo {

namespace {

// Record layout: two flag bytes, four version slots, the full text, reserve.
constexpr size_t kSlotBytes = 64;
// Each slot keeps only the first 32 characters, so the rest of its 64 bytes stays zero and ends
// the text.
constexpr size_t kSlotChars = 32;
constexpr size_t kFullTextOffset = 258;
constexpr size_t kCurrentChars = 62;
constexpr char kPrefix[] = "MACOSX-";

// Offset of a version's slot, 0 for a version without one.
size_t SlotOffset(int version)
{
    switch (version) {
    case 0: return 2;
    case 1: return 66;
    case 2: return 130;
    case 20: return 194;
    default: return 0;
    }
}

std::string FreshUuid()
{
    uuid_t uuid;
    char text[37];
    uuid_generate(uuid);
    uuid_unparse(uuid, text);
    return text;
}

}  // namespace

void CMachineId::Compute(CMidSources& sources)
{
    // Set before the work, so a failed computation is never tried again and the text stays empty.
    if (m_computed.exchange(true)) return;
    try {
        std::string hardware = sources.GetPlatformSerial();
        if (hardware.empty()) hardware = sources.GetEthernetAddress();
        if (hardware.empty()) hardware = sources.GetDiskSerial();
        // A random UUID always gives something to hash, which is why the identifier then differs
        // at every start.
        if (hardware.empty()) hardware = FreshUuid();
        std::string text = kPrefix;
        if (!hardware.empty()) {
            std::string input = text + hardware;
            text = md5hex(input.data(), static_cast<long>(input.size()), false);
        }
        Fill(text);
    } catch (...) {
    }
}

void CMachineId::Fill(const std::string& text)
{
    // Clearing first keeps every unused byte zero, including the reserve after offset 322.
    m_record.fill(0);
    for (int version : {0, 1, 2, 20}) {
        memcpy(&m_record[SlotOffset(version)], text.data(), std::min(text.size(), kSlotChars));
    }
    memcpy(&m_record[kFullTextOffset], text.data(), std::min(text.size(), kSlotBytes));
    m_text.fill(0);
    // At most 62 characters go into the 64-byte buffer, so the current text always ends in a zero.
    memcpy(m_text.data(), text.data(), std::min(text.size(), kCurrentChars));
}

const char* CMachineId::GetMidEx(int version) const
{
    size_t offset = SlotOffset(version);
    return offset == 0 ? nullptr : &m_record[offset];
}

void CMachineId::CopyRecord(void* destination) const { memcpy(destination, m_record.data(), m_record.size()); }

bool CMachineId::SetMidVersion(unsigned version)
{
    if (version > 20) return false;
    size_t offset = SlotOffset(static_cast<int>(version));
    // Versions 3 to 19 have no slot; they pass the range check and leave the current text
    // unchanged.
    if (offset != 0) m_current = &m_record[offset];
    return true;
}

}  // namespace xlo
