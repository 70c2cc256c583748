#pragma once

#include "KelvoPlatform_Launcher.h"

#include <QList>
#include <QUrl>

// Records the pages the code under test opens instead of opening them.
// Installed while it exists.
class KelvoTest_LauncherRecorder final : public KelvoPlatform_Launcher
{
public:
    KelvoTest_LauncherRecorder();
    ~KelvoTest_LauncherRecorder();

    bool openUrl(const QUrl& url) override;

    QList<QUrl> urls;
};
