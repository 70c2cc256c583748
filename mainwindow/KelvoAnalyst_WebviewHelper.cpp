#include "KelvoAnalyst_WebviewHelper.h"

#include "KelvoLogging.h"
#include "KelvoPlatform_Launcher.h"

#include <QDebug>

KelvoAnalyst_WebviewHelper::KelvoAnalyst_WebviewHelper(QObject* parent)
    : QObject(parent)
{
}

void KelvoAnalyst_WebviewHelper::slot_LinkClicked(const QUrl& url)
{
    qCDebug(lcMainWindow) << "KelvoAnalyst_WebviewHelper::slot_LinkClicked";
    if (!KelvoPlatform_Launcher::openWebPage(url))
        qCDebug(lcMainWindow) << "KelvoAnalyst_WebviewHelper: link dropped, scheme" << url.scheme();
}
