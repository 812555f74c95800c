/*
 * Compresses a whole string into one gzip stream with zlib, collecting the output in fixed 32 KiB
 * blocks that are appended to the caller's string.
 */
#include "Gzip.h"

#include <zlib.h>

#include <cstdint>

namespace xlo {

namespace {

// 15 window bits plus 16 asks zlib for the gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;
constexpr size_t kOutBlockBytes = 32768;

}  // namespace

bool GzipCompress(const std::string& input, std::string& output, int level)
{
    if (input.size() > UINT32_MAX) return false;  // one zlib call takes at most 4 GiB
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    unsigned char block[kOutBlockBytes];
    int answer = Z_OK;
    // With Z_FINISH, deflate answers Z_OK while output remains and Z_STREAM_END when the stream is
    // complete. Any other answer leaves the loop and makes the call fail, and the bytes already
    // produced stay appended to output.
    while (answer == Z_OK) {
        stream.next_out = block;
        stream.avail_out = sizeof(block);
        answer = deflate(&stream, Z_FINISH);
        output.append(reinterpret_cast<const char*>(block), sizeof(block) - stream.avail_out);
    }
    deflateEnd(&stream);
    return answer == Z_STREAM_END;
}

}  // namespace xlo
