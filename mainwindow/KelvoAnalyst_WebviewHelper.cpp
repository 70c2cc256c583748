/*
 * Hands a clicked web link to the platform launcher, along with a message prepared for the case
 * that it does not open; a link with another scheme goes no further.
 */
#include "KelvoAnalyst_WebviewHelper.h"

#include "KelvoLogging.h"
#include "KelvoPlatform_Launcher.h"
#include "ProgramMessageBox.h"

#include <QDebug>
#include <QWidget>

KelvoAnalyst_WebviewHelper::KelvoAnalyst_WebviewHelper(QObject* parent)
    : QObject(parent)
{
}

void KelvoAnalyst_WebviewHelper::slot_LinkClicked(const QUrl& url)
{
    qCDebug(lcMainWindow) << "KelvoAnalyst_WebviewHelper::slot_LinkClicked";
    if (!KelvoPlatform_Launcher::isWebUrl(url)) {
        // The log gets the scheme and not the whole link.
        qCDebug(lcMainWindow) << "KelvoAnalyst_WebviewHelper: link dropped, scheme" << url.scheme();
        return;
    }
    KelvoPlatform_Launcher::openWebPage(
        url, ProgramMessageBox::later(KelvoPlatform_Launcher::notOpenedText(), qobject_cast<QWidget*>(parent())));
}
