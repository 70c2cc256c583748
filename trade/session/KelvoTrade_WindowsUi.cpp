/*
 * Holds the windows factory in use: current() returns the placeholders until install() is given
 * another, and again after install(nullptr). The installed object is not owned and must outlive
 * its use.
 */
#include "KelvoTrade_WindowsUi.h"

#include "KelvoTrade_PlaceholderUi.h"

namespace {

KelvoTrade_PlaceholderUi placeholders;
KelvoTrade_WindowsUi* installed = nullptr;

} // namespace

KelvoTrade_WindowsUi* KelvoTrade_WindowsUi::current()
{
    return installed ? installed : &placeholders;
}

void KelvoTrade_WindowsUi::install(KelvoTrade_WindowsUi* ui)
{
    installed = ui;
}
