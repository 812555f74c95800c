#include "WebPage.h"

#include <atomic>
#include <string>

#include "Core/Utf8.h"
#include "IQuillon.h"
#include "MidQuery.h"
#include "urlopen/UrlOpener.h"

namespace {

// The telemetry library is reached only through the log server's checked
// load: a refused library leaves the identifier out, never the page.
void OpenWithMachineId(const char* url)
{
    IQuillon* quillon = GetQuillon();
    const char* mid = quillon != nullptr ? quillon->GetMid() : nullptr;
    urlopen::CUrlOpener().Open(xlo::JoinMidQuery(url, mid != nullptr ? mid : ""));
}

std::atomic<WebPageOpener>& Opener()
{
    static std::atomic<WebPageOpener> opener{&OpenWithMachineId};
    return opener;
}

}  // namespace

void SetWebPageOpener(WebPageOpener opener) { Opener() = opener ? opener : &OpenWithMachineId; }

void MacTmpServerOpenUrl(const wchar_t* url)
{
    try {
        if (url == nullptr || *url == L'\0') return;
        std::string utf8 = BaseCore::WideToUtf8(url);
        Opener().load()(utf8.c_str());
    } catch (...) {
    }
}
