/*
 * Acts as a second X client on the test display. It writes the root window's RESOURCE_MANAGER
 * property and, for XSETTINGS, owns the _XSETTINGS_S<screen> selection through a 1×1 window whose
 * _XSETTINGS_SETTINGS property holds one encoded string setting. The constructor opens the
 * connection, and the destructor withdraws any offered setting before closing it. OfferSetting
 * calls StopSettings first, so at most one settings window exists at a time. Each change ends with
 * XSync, so other clients can see it once the call returns.
 */
#include "DisplayClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>

namespace {

Display* DisplayOf(void* display) { return static_cast<Display*>(display); }

void Put32(std::string& bytes, uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); }

// A text padded to 4 bytes, as the settings format lays it out.
void PutPadded(std::string& bytes, const std::string& text)
{
    bytes += text;
    // A 19-byte text gets (4 - 3) % 4 = 1 zero byte, reaching 20, while a text already a multiple
    // of 4 gets (4 - 0) % 4 = 0.
    bytes.append((4 - text.size() % 4) % 4, '\0');
}

// The _XSETTINGS_SETTINGS property holding one string setting, in this
// machine's byte order (least significant byte first).
std::string OneStringSetting(const std::string& name, const std::string& value)
{
    std::string settings(4, '\0');  // byte order, 3 unused
    Put32(settings, 1);             // serial
    Put32(settings, 1);             // settings
    settings += '\x01';             // a string
    settings += '\0';
    const uint16_t nameBytes = static_cast<uint16_t>(name.size());
    settings.append(reinterpret_cast<const char*>(&nameBytes), 2);
    PutPadded(settings, name);
    Put32(settings, 0);  // last changed at serial 0
    Put32(settings, static_cast<uint32_t>(value.size()));
    PutPadded(settings, value);
    return settings;
}

}  // namespace

CDisplayClient::CDisplayClient() : m_display(XOpenDisplay(nullptr)) {}

CDisplayClient::~CDisplayClient()
{
    if (!m_display) return;
    StopSettings();
    XCloseDisplay(DisplayOf(m_display));
}

void CDisplayClient::SetResources(const std::string& resources)
{
    Display* display = DisplayOf(m_display);
    if (resources.empty())
        XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
    else
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(display, False);
}

void CDisplayClient::OfferSetting(const std::string& name, const std::string& value)
{
    StopSettings();
    Display* display = DisplayOf(m_display);
    m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const std::string settings = OneStringSetting(name, value);
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(display, m_window, property, property, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(settings.data()), static_cast<int>(settings.size()));
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    XSetSelectionOwner(display, XInternAtom(display, selection.c_str(), False), m_window, CurrentTime);
    XSync(display, False);
}

void CDisplayClient::StopSettings()
{
    // A zero window means no setting is on offer, so repeated calls, or the destructor after no
    // offer, do nothing.
    if (m_window == 0) return;
    XDestroyWindow(DisplayOf(m_display), m_window);
    XSync(DisplayOf(m_display), False);
    m_window = 0;
}
