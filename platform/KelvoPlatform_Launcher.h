#pragma once

#include "KelvoPlatformExport.h"

#include <QUrl>

// Opens web pages outside the program. By default the desktop's opener
// program opens them (KelvoPlatform_DesktopLauncher); a test installs a
// recorder instead.
// Nothing the program downloads is run through here: the update hands
// over the folder that holds its installer, never the file. GUI thread only.
class PLATFORM_EXPORT KelvoPlatform_Launcher
{
public:
    // The installed launcher, or the desktop one when none is installed.
    static KelvoPlatform_Launcher* current();
    // Installs launcher; nullptr goes back to the desktop one. The caller
    // keeps ownership and uninstalls it before it goes.
    static void install(KelvoPlatform_Launcher* launcher);
    // Opens a web page with the current launcher: http and https only,
    // anything else (javascript:, file:, ...) is refused with false.
    static bool openWebPage(const QUrl& url);
    static bool isWebUrl(const QUrl& url);

    // True when the page was handed on.
    virtual bool openUrl(const QUrl& url) = 0;

protected:
    ~KelvoPlatform_Launcher() = default;
};
