/*
 * Each requested URL is recorded and answered according to the configured outcome, with the
 * constructor and destructor bracketing the time the recorder is installed.
 */
#include "KelvoTest_LauncherRecorder.h"

#include <QCoreApplication>

KelvoTest_LauncherRecorder::KelvoTest_LauncherRecorder(Outcome outcome)
    : outcome(outcome)
{
    install(this);
}

KelvoTest_LauncherRecorder::~KelvoTest_LauncherRecorder()
{
    install(nullptr);
}

bool KelvoTest_LauncherRecorder::openUrl(const QUrl& url, const NotOpened& gaveUp)
{
    urls.append(url);
    // Queued, so the callback runs from the event loop after openUrl has already returned true,
    // and not inside the call.
    if (outcome == GivesUp && gaveUp)
        QMetaObject::invokeMethod(QCoreApplication::instance(), gaveUp, Qt::QueuedConnection);
    return outcome != NotTaken;
}
