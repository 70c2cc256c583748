#include "KelvoAnalyst_UpdateHelper.h"

#include "KelvoLogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

void KelvoAnalyst_UpdateHelper::checkAtStartUp()
{
    qCDebug(lcShell) << "KelvoAnalyst_UpdateHelper: no update check in this program";
}

void KelvoAnalyst_UpdateHelper::runForcedUpdate()
{
    qCDebug(lcShell) << "KelvoAnalyst_UpdateHelper: the login server requires a newer build; the program ends";
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}
