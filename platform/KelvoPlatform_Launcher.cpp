#include "KelvoPlatform_Launcher.h"

#include <QDesktopServices>

namespace {

class DesktopLauncher final : public KelvoPlatform_Launcher
{
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DesktopLauncher desktopLauncher;
KelvoPlatform_Launcher* installed = nullptr;

} // namespace

KelvoPlatform_Launcher* KelvoPlatform_Launcher::current()
{
    return installed ? installed : &desktopLauncher;
}

void KelvoPlatform_Launcher::install(KelvoPlatform_Launcher* launcher)
{
    installed = launcher;
}
