/*
 * Hands the page to the platform launcher, with a callback that shows the not-opened message.
 */
#include "TradeWebPage.h"

#include "KelvoPlatform_Launcher.h"
#include "QKelvoTrade.h"

#include <QUrl>

void openTradeWebPage(const QUrl& page)
{
    KelvoPlatform_Launcher::openWebPage(page,
                                        [] { QKelvoTrade::showTradeMessage(KelvoPlatform_Launcher::notOpenedText()); });
}
