#include "KelvoTest_LauncherRecorder.h"

KelvoTest_LauncherRecorder::KelvoTest_LauncherRecorder()
{
    install(this);
}

KelvoTest_LauncherRecorder::~KelvoTest_LauncherRecorder()
{
    install(nullptr);
}

bool KelvoTest_LauncherRecorder::openUrl(const QUrl& url)
{
    urls.append(url);
    return true;
}
