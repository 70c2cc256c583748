#include "KelvoPlatform_Launcher.h"

#include "KelvoPlatform_DesktopLauncher.h"

namespace {

KelvoPlatform_DesktopLauncher desktopLauncher;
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
