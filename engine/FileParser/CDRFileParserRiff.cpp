/*
 * Recognises RIFF containers, sizes them from their header and picks an extension from the form
 * type, so this one parser yields wav, avi and other files. CheckFileFormat and Step share IsRiff
 * and FileLength. Step also stores the chosen extension as a type id in m_extension and writes the
 * name pattern that NamePattern returns.
 */
#include "FileParser/CDRFileParserRiff.h"

#include <cstdio>
#include <cstring>

#include "ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/SizeFieldConfidence.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr size_t kHeaderBytes = 16;
// The RIFF id and size field themselves, which the stored size does not count.
constexpr unsigned long long kChunkHeaderBytes = 8;

struct tagFormName {
    const char* formAndChunk;
    const char* extension;
};
constexpr tagFormName kForms[] = {
    {"CDDAfmt ", "cda"}, {"WAVEfmt ", "wav"}, {"QLCMfmt ", "qcp"}, {"AVI LIST", "avi"}, {"RMIDdata", "rmi"},
};

bool IsRiff(const uint8_t* bytes, size_t length)
{
    return length >= kHeaderBytes && std::memcmp(bytes, "RIFF", 4) == 0;
}

unsigned long long FileLength(const uint8_t* bytes)
{
    // A size field of 36 gives a file of 44 bytes.
    return ReadLe32(ByteSpan(bytes, kHeaderBytes), 4) + kChunkHeaderBytes;
}

}  // namespace

CDRFileParserRiff::CDRFileParserRiff(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserRiff::~CDRFileParserRiff()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

const char* CDRFileParserRiff::ExtensionOf(const uint8_t* header)
{
    // An animated cursor matches on its form type alone, ahead of kForms, whose entries need form
    // type and first chunk id together. Anything unmatched falls back to "rif".
    if (std::memcmp(header + 8, "ACON", 4) == 0) return "ani";
    for (const tagFormName& form : kForms) {
        if (std::memcmp(header + 8, form.formAndChunk, 8) == 0) return form.extension;
    }
    return "rif";
}

int CDRFileParserRiff::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    // At least 512 bytes are required before the header is examined.
    if (!data || len < 512 || !IsRiff(data, static_cast<size_t>(len))) return PARSER_CONFIDENCE_NONE;
    return SizeFieldConfidence(size, FileLength(data), PARSER_CONFIDENCE_CERTAIN);
}

int CDRFileParserRiff::Step(const uint8_t* bytes, size_t remaining, int)
{
    if (!IsRiff(bytes, remaining)) return PARSER_STAT_END;
    const char* extension = ExtensionOf(bytes);
    m_extension = MakeFileTypeId(extension);
    // The doubled percent sign leaves "%llu" in the pattern, for example "%llu.wav", which fits
    // the 16-byte buffer for every extension ExtensionOf can return.
    std::snprintf(m_namePattern, sizeof(m_namePattern), "%%llu.%s", extension);
    m_fileSize = FileLength(bytes);
    return PARSER_STAT_COMPLETE;
}

const char* CDRFileParserRiff::NamePattern() const { return m_namePattern; }

extern "C" IDRFileParser* CreateFileParserRiff(void* para) { return CreateContentFileParser<CDRFileParserRiff>(para); }

}  // namespace NORV
