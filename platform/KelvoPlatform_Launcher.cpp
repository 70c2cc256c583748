/*
 * Keeps one process-wide launcher pointer and passes a page on to that launcher only after
 * checking its address.
 */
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

bool KelvoPlatform_Launcher::isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool KelvoPlatform_Launcher::openWebPage(const QUrl& url, const NotOpened& notOpened)
{
    if (!isWebUrl(url))
        return false;
    // A launcher that returns false has called nothing itself, so the call below is the only one
    // notOpened gets.
    if (current()->openUrl(url, notOpened))
        return true;
    if (notOpened)
        notOpened();
    return false;
}

QString KelvoPlatform_Launcher::notOpenedText()
{
    return QStringLiteral("无法启动浏览器,网页没有打开.\n请安装浏览器后再试.");
}

void KelvoPlatform_Launcher::install(KelvoPlatform_Launcher* launcher)
{
    installed = launcher;
}
