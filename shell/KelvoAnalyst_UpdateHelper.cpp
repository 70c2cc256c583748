#include "KelvoAnalyst_UpdateHelper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

void KelvoAnalyst_UpdateHelper::checkAtStartUp()
{
    qDebug() << "KelvoAnalyst_UpdateHelper: no update check in this program";
}

void KelvoAnalyst_UpdateHelper::runForcedUpdate()
{
    qDebug() << "KelvoAnalyst_UpdateHelper: the login server requires a newer build; the program ends";
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}
