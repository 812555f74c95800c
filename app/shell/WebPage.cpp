#include "WebPage.h"

#include <atomic>
#include <string>

#include "Core/Utf8.h"
#include "xlo.h"

namespace {

std::atomic<WebPageOpener>& Opener()
{
    static std::atomic<WebPageOpener> opener{&xloOpenUrl};
    return opener;
}

}  // namespace

void SetWebPageOpener(WebPageOpener opener)
{
    Opener() = opener ? opener : &xloOpenUrl;
}

void MacTmpServerOpenUrl(const wchar_t* url)
{
    try {
        if (url == nullptr || *url == L'\0') return;
        std::string utf8 = BaseCore::WideToUtf8(url);
        Opener().load()(utf8.c_str());
    } catch (...) {
    }
}
