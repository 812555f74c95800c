// Small picture files with metadata, built byte by byte: TIFF directories
// (either byte order, with an EXIF sub-directory), JPEG marker segments and
// PNG chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct tagTiffText {
    uint16_t tag;
    std::string text;  // written as ASCII with its terminating zero
};

// Header, first directory and, when `exif` is not empty, the EXIF
// sub-directory it points to; texts follow the directories.
Bytes BuildTiff(bool bigEndian, const std::vector<tagTiffText>& first, const std::vector<tagTiffText>& exif = {});

// FF, code, big-endian length (payload + 2), payload.
Bytes JpegSegment(uint8_t code, const Bytes& payload);
// An APP1 segment holding "Exif\0\0" and the TIFF block.
Bytes ExifSegment(const Bytes& tiff);
Bytes CommentSegment(const std::string& text);
// Start of image, a JFIF APP0 segment, the given segments, a 3-component
// frame, a scan with a little entropy data and the end of image.
Bytes BuildJpeg(const std::vector<Bytes>& segments);

// Length, type, data and the chunk's CRC.
Bytes PngChunk(const char* type, const Bytes& data);
Bytes PngText(const std::string& keyword, const std::string& text);
Bytes PngCompressedText(const std::string& keyword, const std::string& text);
Bytes PngInternationalText(const std::string& keyword, const std::string& text, bool compressed = false);
// Signature, IHDR, the given chunks, an IDAT chunk and IEND.
Bytes BuildPng(const std::vector<Bytes>& chunks);

Bytes ToBytes(const std::string& text);
Bytes Concat(const std::vector<Bytes>& parts);
