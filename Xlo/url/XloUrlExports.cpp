// xloOpenUrl: the page opens in the user's browser through the platform's
// opener, which takes only http and https addresses and never runs as the
// administrator.
#include "MidQuery.h"
#include "urlopen/UrlOpener.h"
#include "xlo.h"

extern "C" {

void xloOpenUrl(const char* url)
{
    if (url == nullptr || url[0] == '\0') return;
    try {
        urlopen::CUrlOpener().Open(xlo::JoinMidQuery(url, xloMid()));
    } catch (...) {
    }
}

}  // extern "C"
