#pragma once

#include "KelvoPlatformExport.h"

#include <QAbstractNativeEventFilter>

struct xcb_connection_t;

// Keeps the program's idea of where its windows stand in line with the
// window system's. Under a window manager, Qt asks the X server where a
// window is when the window's own move comes back to it; met while the
// window manager frames the window (its frame made at the screen's corner,
// not yet placed), the answer is that corner, and no later notice corrects
// it: the window stands where it was put, Qt reads it at 0,0, and a box or
// popup placed over it opens at the screen's top left. Once the window
// manager has mapped a framed window, its place is asked of the X server;
// when Qt's differs, Qt is told the window's place and size as a window
// manager tells them (a synthetic ConfigureNotify). Off X it does nothing.
// One per application, GUI thread only.
class PLATFORM_EXPORT KelvoPlatform_WindowPlaces final : public QAbstractNativeEventFilter
{
public:
    // Watches the application's windows while it lives.
    KelvoPlatform_WindowPlaces();
    ~KelvoPlatform_WindowPlaces() override;
    KelvoPlatform_WindowPlaces(const KelvoPlatform_WindowPlaces&) = delete;
    KelvoPlatform_WindowPlaces& operator=(const KelvoPlatform_WindowPlaces&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    void correct(quint32 window);

    // A connection of its own to the display, for its questions.
    xcb_connection_t* m_connection = nullptr;
};
