// The input as the bytes at a scan position: every registered tag that
// matches, the best match, and the tag test of one registered type, with the
// registry filled from the parser registration table.
#include "FileParser/CDRFileParserMgr.h"
#include "FuzzInput.h"
#include "ParserTagRows.h"

using namespace NORV;

namespace {

constexpr int kMaxMatches = 64;

IDRFileParser* CreateNothing(void*) { return nullptr; }

CDRFileParserMgr& Registry()
{
    static CDRFileParserMgr* registry = [] {
        auto* filled = new CDRFileParserMgr();
        RegisterParserTagRows(*filled, CreateNothing);
        return filled;
    }();
    return *registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const tagFILE_PARSER_TABLE rows = ParserTagRows();
    const tagParserTagRow& row = rows.rows[input.TakeBelow(rows.count)];
    const std::vector<uint8_t> bytes = input.TakeRest();
    const int length = static_cast<int>(bytes.size());
    CDRFileParserMgr& registry = Registry();

    FileParserCreateFunc creates[kMaxMatches];
    unsigned long long types[kMaxMatches], fileSystems[kMaxMatches];
    registry.GetAllParserFileType(bytes.data(), length, creates, types, fileSystems, kMaxMatches);
    FileParserCreateFunc create = nullptr;
    unsigned long long fileSystem = 0;
    registry.GetParserFileType(bytes.data(), length, create, fileSystem);
    registry.IsFileTypeMatchTag(bytes.data(), length, TypeOf(row));
    return 0;
}
