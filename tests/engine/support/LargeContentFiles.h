// Real-format files of hundreds of KiB, built in the test: big enough that a
// carving parser walks them through many read windows. The bodies are random
// bytes inside a valid structure (entropy-coded scan data, compressed
// streams), which the parsers follow without decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tagLargeFile {
    std::string name;  // what it is, for messages
    std::vector<uint8_t> bytes;
};

// A baseline JFIF JPEG with `scanBytes` of scan data (0xFF stuffed) and its end marker.
std::vector<uint8_t> LargeJpeg(size_t scanBytes, unsigned seed);
// A PNG of `chunks` IDAT chunks of `chunkBytes` each, then IEND.
std::vector<uint8_t> LargePng(size_t chunks, size_t chunkBytes, unsigned seed);
// A GIF89a with a global colour table and one image of `subBlocks` full data sub-blocks.
std::vector<uint8_t> LargeGif(size_t subBlocks, unsigned seed);
// An ID3v2.3 tag, `frames` MPEG-1 layer III frames (128 kbit/s, 44.1 kHz) and an ID3v1 tag.
std::vector<uint8_t> LargeMp3(size_t frames, unsigned seed);
// A one-page PDF whose content stream holds `streamBytes` bytes, with its
// cross-reference table and end-of-file marker.
std::vector<uint8_t> LargePdf(size_t streamBytes, unsigned seed);

// A compound file whose WordDocument stream holds `streamBytes` bytes.
std::vector<uint8_t> LargeDoc(size_t streamBytes);
// A presentation archive with a stored picture of `mediaBytes` random bytes.
std::vector<uint8_t> LargePptx(size_t mediaBytes, unsigned seed);

// One of each, every one larger than `leastBytes`.
std::vector<tagLargeFile> LargeFilesOfEachKind(size_t leastBytes, unsigned seed);
