// The input as a message taken out of the mailbox another process writes,
// and as a URL the telemetry library opens or extends with its query.
#include <string>

#include "CTaggedMessageView.h"
#include "MidQuery.h"
#include "urlopen/UrlOpener.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ondisk::ByteSpan message(data, size);
    xlo::CTaggedMessageView::Check(message);
    if (auto view = xlo::CTaggedMessageView::From(message)) {
        size_t total = 0;
        for (const xlo::TaggedField& field : view->GetFields())
            total += field.bytes.size != 0 ? field.bytes.data[field.bytes.size - 1] : 0;
        volatile size_t keep = total;
        (void)keep;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    urlopen::IsWebUrl(text);
    xlo::JoinMidQuery(text, "X");
    return 0;
}
