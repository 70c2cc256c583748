#pragma once

#include "KelvoPlatformExport.h"

#include <QString>
#include <QUrl>

#include <functional>

// Opens web pages outside the program. By default the desktop's opener
// program opens them (KelvoPlatform_DesktopLauncher); a test installs a
// recorder instead.
// Nothing the program downloads is run through here: the update hands
// over the folder that holds its installer, never the file. GUI thread only.
class PLATFORM_EXPORT KelvoPlatform_Launcher
{
public:
    // Called when a page the launcher was given did not open.
    using NotOpened = std::function<void()>;

    // The installed launcher, or the desktop one when none is installed.
    static KelvoPlatform_Launcher* current();
    // Installs launcher; nullptr goes back to the desktop one. The caller
    // keeps ownership and uninstalls it before it goes.
    static void install(KelvoPlatform_Launcher* launcher);
    // Opens a web page with the current launcher: http and https only,
    // anything else (javascript:, file:, ...) is refused with false and
    // nothing more. A web page that no browser opens calls `notOpened`, once:
    // before this returns false when nothing took the page, later (GUI
    // thread) when the program that took it gave up.
    static bool openWebPage(const QUrl& url, const NotOpened& notOpened = {});
    static bool isWebUrl(const QUrl& url);
    // What the user is told when no browser opened a page.
    static QString notOpenedText();

    // True when the page was handed on. When the program that took it
    // gives up without opening it, `gaveUp` is called then, once, on the GUI
    // thread; false calls nothing.
    virtual bool openUrl(const QUrl& url, const NotOpened& gaveUp) = 0;

protected:
    ~KelvoPlatform_Launcher() = default;
};
