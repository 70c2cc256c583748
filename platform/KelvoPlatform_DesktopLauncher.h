#pragma once

#include "KelvoPlatform_Launcher.h"
#include "KelvoPlatform_OpenerRun.h"

#include <QString>
#include <QStringList>

// Opens web pages with the desktop's opener program, its output thrown
// away: an address may carry a login digest, and neither the opener nor Qt
// may write it to the terminal. An opener that soon ends with an error (no
// browser behind it) did not open the page, and the caller hears so
// (KelvoPlatform_OpenerRun). Failures are logged with the address cut to
// its scheme, host and path.
// An address with a query, a fragment or a user (where login tokens go)
// never stands on the opener's command line, which every local user can
// read: the opener gets a small page in the user's runtime folder, readable
// by the user alone, that forwards to it and is removed after a while, or
// at the program's end, whichever comes first. A page's name carries the
// build it belongs to (setBuild), so the one running copy of a build knows
// every page of that build as its own.
class PLATFORM_EXPORT KelvoPlatform_DesktopLauncher final : public KelvoPlatform_Launcher
{
public:
    // The first of `programs` that can be run (a name looked up on the PATH,
    // or an absolute path) opens the pages; its failure within `youngMs` of
    // its start is the page's.
    explicit KelvoPlatform_DesktopLauncher(const QStringList& programs = defaultPrograms(),
                                           int forwardLifetimeMs = kForwardLifetimeMs,
                                           int youngMs = KelvoPlatform_OpenerRun::kYoungMs);
    // Removes the forwarding pages it wrote that are still there.
    ~KelvoPlatform_DesktopLauncher();
    KelvoPlatform_DesktopLauncher(const KelvoPlatform_DesktopLauncher&) = delete;
    KelvoPlatform_DesktopLauncher& operator=(const KelvoPlatform_DesktopLauncher&) = delete;
    // Long enough for a browser to start and read the page.
    static constexpr int kForwardLifetimeMs = 120000;

    static QStringList defaultPrograms();
    // The address as logs may show it: no user, password, query or fragment.
    static QString loggable(const QUrl& url);
    // Whether the address may carry a token: it has a user, a query or a
    // fragment.
    static bool carriesToken(const QUrl& url);
    // Names the build whose pages the launcher writes from now on.
    static void setBuild(const QString& build);
    // Removes, from the user's runtime folder, every forwarding page of the
    // build, whatever its age, and those of other builds older than their
    // lifetime (left by a run that ended without removing them). Called by
    // the copy that holds the build's single-copy lock, at start and at end:
    // no other copy of the build can still serve one of them.
    static void removeOwnPages();

    bool openUrl(const QUrl& url, const NotOpened& gaveUp) override;

private:
    QString opener() const;
    // The forwarding page for url, or an empty address when it cannot be
    // written.
    QUrl forwardingPage(const QUrl& url);

    QStringList m_programs;
    int m_forwardLifetimeMs;
    int m_youngMs;
    // The pages written and perhaps not yet removed.
    QStringList m_pages;
};
