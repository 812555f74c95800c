// Decoding a found file's content by the data kind the engine reports.
#include "PreviewDecode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CReadDataThread.h"
#include "TestPictures.h"

namespace {

// Passes the bytes with their length, so embedded zero bytes are decoded too. The result code
// comes back, with the text or image in the out pointers.
int Decode(const std::string& bytes, int kind, std::unique_ptr<QString>& text, std::unique_ptr<QImage>& image)
{
    return DecodePreviewData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), kind,
                             text, image);
}

// Writes a 16-bit value low byte first. 12000 is 0x2EE0, giving the bytes 0xE0, 0x2E.
std::string Le16(unsigned value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }

// A GIF whose header claims a picture of side x side pixels.
std::string ClaimingGif(unsigned side)
{
    // A GIF header, screen size and one image descriptor of side by side pixels at 0, 0, then a
    // code size, an empty data block and the trailer. It holds no pixel data, only the claimed
    // size.
    return "GIF89a" + Le16(side) + Le16(side) + std::string("\0\0\0", 3) + "," + Le16(0) + Le16(0) + Le16(side) +
           Le16(side) + std::string("\0\2\0;", 4);
}

TEST(PreviewDecodeTest, ResultsByKind)
{
    struct Case {
        const char* why;
        std::string bytes;
        int kind;
        int result;
    };
    // Kinds 0, 1 and 17 are not decoded as content. Kind 16 is UTF-16 text, which fails on an odd
    // length or a decoding to nothing, while kind 15 and 13 texts decode. Kinds 9 and 4 are
    // pictures, which fail on bytes that are no picture and on both GIF headers claiming a large
    // size.
    const Case kCases[] = {
        {"kind 0 has nothing", "abc", 0, CReadDataThread::kReadNothing},
        {"kind 1 is not decoded", "abc", 1, CReadDataThread::kReadUnsupported},
        {"kind 17 is not decoded", "abc", 17, CReadDataThread::kReadUnsupported},
        {"a 3-byte UTF-16 text", std::string("\xFF\xFE\x41", 3), 16, CReadDataThread::kReadFailed},
        {"UTF-16 decoding to nothing", std::string("\0\0\x41\0", 4), 16, CReadDataThread::kReadFailed},
        {"an empty text", "", 15, CReadDataThread::kReadNothing},
        {"Latin-1", "plain", 13, CReadDataThread::kReadText},
        {"a picture", PngBytes(3, 2), 9, CReadDataThread::kReadPicture},
        {"picture bytes that are none", "not a picture", 4, CReadDataThread::kReadFailed},
        {"a header claiming 144 megapixels", ClaimingGif(12000), 4, CReadDataThread::kReadFailed},
        {"a tiny header claiming 4 megapixels", ClaimingGif(2000), 4, CReadDataThread::kReadFailed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::unique_ptr<QString> text;
        std::unique_ptr<QImage> image;
        EXPECT_EQ(Decode(c.bytes, c.kind, text, image), c.result);
        // The text is set only on a text result and the image only on a picture result. A failure
        // leaves both null.
        EXPECT_EQ(text != nullptr, c.result == CReadDataThread::kReadText);
        EXPECT_EQ(image != nullptr, c.result == CReadDataThread::kReadPicture);
    }
}

}  // namespace
