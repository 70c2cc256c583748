#pragma once

#include "KelvoPlatform_Launcher.h"

#include <QList>
#include <QUrl>

// Records the pages the code under test opens instead of opening them, and
// answers as a desktop does: each page opens, or none is taken (no opener
// program), or the opener takes it and gives up a moment later (no browser
// behind it). Installed while it exists.
class KelvoTest_LauncherRecorder final : public KelvoPlatform_Launcher
{
public:
    enum Outcome { Opens, NotTaken, GivesUp };

    explicit KelvoTest_LauncherRecorder(Outcome outcome = Opens);
    ~KelvoTest_LauncherRecorder();

    bool openUrl(const QUrl& url, const NotOpened& gaveUp) override;

    QList<QUrl> urls;
    Outcome outcome;
};
