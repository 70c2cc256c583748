#pragma once

#include "KelvoPlatform_Launcher.h"

#include <QString>
#include <QStringList>

// Opens web pages with the desktop's opener program, started detached with
// its output thrown away: an address may carry a login digest, and neither
// the opener nor Qt may write it to the terminal. Failures are logged with
// the address cut to its scheme, host and path.
class PLATFORM_EXPORT KelvoPlatform_DesktopLauncher final : public KelvoPlatform_Launcher
{
public:
    // The first of `programs` that can be run (a name looked up on the PATH,
    // or an absolute path) opens the pages.
    explicit KelvoPlatform_DesktopLauncher(const QStringList& programs = defaultPrograms());

    static QStringList defaultPrograms();
    // The address as logs may show it: no user, password, query or fragment.
    static QString loggable(const QUrl& url);

    bool openUrl(const QUrl& url) override;

private:
    QString opener() const;

    QStringList m_programs;
};
