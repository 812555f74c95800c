// The input as a found file's content: its first byte the data kind the
// engine reports, the rest the bytes, decoded as the content reader decodes
// them for a preview or a thumbnail.
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "PreviewDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const int kind = input.TakeByte() % 20;
    const std::vector<uint8_t> bytes = input.TakeRest();
    std::unique_ptr<QString> text;
    std::unique_ptr<QImage> image;
    DecodePreviewData(bytes.data(), static_cast<int>(bytes.size()), kind, text, image);
    return 0;
}
