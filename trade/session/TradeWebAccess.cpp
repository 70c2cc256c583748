#include "TradeWebAccess.h"

#include "TradeWebReply.h"

#include <QNetworkProxyFactory>

TradeWebAccess::TradeWebAccess(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply* TradeWebAccess::createRequest(Operation operation, const QNetworkRequest& request, QIODevice*)
{
    // The proxy Qt would take for the address, when the manager names none.
    QNetworkProxy through = proxy();
    if (through.type() == QNetworkProxy::DefaultProxy)
        through = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(request.url()))
                      .value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    return new TradeWebReply(operation, request, through, this);
}
