// Another client of the display a test runs on, as any program of the caller
// could be: it sets the display's resources and offers settings as the
// display's settings manager (XSETTINGS). No X types leak from here: Xlib's
// macros clash with Qt's and GoogleTest's names.
#pragma once

#include <string>

class CDisplayClient {
public:
    // Connects to the display DISPLAY names.
    CDisplayClient();
    ~CDisplayClient();
    CDisplayClient(const CDisplayClient&) = delete;
    CDisplayClient& operator=(const CDisplayClient&) = delete;

    bool Connected() const { return m_display != nullptr; }
    // Sets the display's resources as `xrdb -merge` does: every connection
    // made afterwards reads them. Empty removes them.
    void SetResources(const std::string& resources);
    // Offers one string setting as the display's settings manager until
    // StopSettings or the end of the object.
    void OfferSetting(const std::string& name, const std::string& value);
    void StopSettings();

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
};
