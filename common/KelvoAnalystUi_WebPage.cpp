/*
 * Checks the scheme of each navigation request: acceptNavigationRequest() refuses what isWebUrl()
 * rejects and leaves the decision on the rest to QWebPage.
 */
#include "KelvoAnalystUi_WebPage.h"

#include "KelvoLogging.h"

#include <QDebug>
#include <QNetworkRequest>

KelvoAnalystUi_WebPage::KelvoAnalystUi_WebPage(QObject* parent)
    : QWebPage(parent)
{
}

bool KelvoAnalystUi_WebPage::isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool KelvoAnalystUi_WebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
                                                     NavigationType type)
{
    if (!isWebUrl(request.url())) {
        // Only the scheme is logged, as the rest of an address can carry a token.
        qCDebug(lcCommon) << "KelvoAnalystUi_WebPage: not followed:" << request.url().scheme();
        return false;
    }
    return QWebPage::acceptNavigationRequest(frame, request, type);
}
