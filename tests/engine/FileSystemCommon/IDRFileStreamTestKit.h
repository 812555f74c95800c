// What the read-stream tests share: a device image whose every byte tells
// its place apart, reads into fresh buffers, and readers on several threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {
namespace testkit {

// Differs from its neighbours and from the same place in other sectors.
inline std::vector<uint8_t> Image(size_t bytes)
{
    std::vector<uint8_t> image(bytes);
    for (size_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 9) * 13 + 1);
    return image;
}

inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& image, size_t from, size_t length)
{
    return std::vector<uint8_t>(image.begin() + from, image.begin() + from + length);
}

// Pieces of the image (device byte offset, byte count) laid one after the
// other, zeros past the last: the bytes of [offset, offset + length) of that.
inline std::vector<uint8_t> Laid(const std::vector<uint8_t>& image,
                                 const std::vector<std::pair<uint64_t, uint64_t>>& pieces, uint64_t offset,
                                 uint64_t length)
{
    std::vector<uint8_t> layout;
    for (const auto& [from, count] : pieces)
        layout.insert(layout.end(), image.begin() + from, image.begin() + from + count);
    layout.resize(std::max<size_t>(layout.size(), offset + length), 0);
    return Slice(layout, offset, length);
}

// The bytes a Read delivers into a buffer that starts out as 0xEE.
inline std::vector<uint8_t> ReadBytes(IDRFileStream* stream, long long offset, unsigned int length,
                                      int* result = nullptr)
{
    std::vector<uint8_t> out(length, 0xEE);
    const int r = stream->Read(offset, out.data(), length);
    if (result) *result = r;
    return out;
}

// Pieces of 512-byte sectors (first device sector, sector count) laid one
// after the other; sectors that lie past the image (or past any device) read
// as zeros. How many of two reads, of the whole stream and of all but margin
// bytes at each end, did not succeed with those bytes.
inline int WrongReadsOverSectors(IDRFileStream* stream, const std::vector<uint8_t>& image,
                                 const std::vector<std::pair<uint64_t, uint64_t>>& sectorPieces, uint64_t margin)
{
    const uint64_t imageSectors = image.size() / 512;
    std::vector<uint8_t> laid;
    for (const auto& [first, count] : sectorPieces) {
        for (uint64_t s = 0; s < count; ++s) {
            if (first < imageSectors && s < imageSectors - first) {
                const auto from = image.begin() + static_cast<std::ptrdiff_t>((first + s) * 512);
                laid.insert(laid.end(), from, from + 512);
            } else {
                laid.resize(laid.size() + 512, 0);
            }
        }
    }
    int wrong = 0;
    for (uint64_t from : {uint64_t{0}, margin}) {
        const uint64_t length = laid.size() - 2 * from;
        int result = -1;
        const std::vector<uint8_t> bytes =
            ReadBytes(stream, static_cast<long long>(from), static_cast<unsigned>(length), &result);
        if (result != 0 || bytes != Slice(laid, from, length)) ++wrong;
    }
    return wrong;
}

// Four threads read random stretches of at most maxLength bytes; the
// number of reads that did not give `expected(offset, length)`.
inline int WrongConcurrentReads(IDRFileStream* stream, uint64_t maxLength,
                                const std::function<std::vector<uint8_t>(uint64_t, uint64_t)>& expected)
{
    const uint64_t size = static_cast<uint64_t>(stream->GetSize());
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < 300; ++i) {
                const uint64_t length = 1 + random() % maxLength;
                const uint64_t offset = random() % (size - length);
                if (ReadBytes(stream, static_cast<long long>(offset), static_cast<unsigned>(length)) !=
                    expected(offset, length)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    return wrong[0] + wrong[1] + wrong[2] + wrong[3];
}

}  // namespace testkit
}  // namespace NORV
