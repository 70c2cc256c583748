#include "KelvoTrade_WebForm.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "QKelvoTrade.h"
#include "TradeAnswerWait.h"
#include "TradeWebReplies.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

KelvoTrade_WebForm::KelvoTrade_WebForm(TradeAction action)
    : QWidget(nullptr)
    , m_manager(new QNetworkAccessManager(this))
    , m_wait(new TradeAnswerWait(action, this))
{
    Q_INIT_RESOURCE(trade0Images);
    m_wait->setBoundMs(30000);
}

void KelvoTrade_WebForm::setReplyIntervalMs(int ms)
{
    m_wait->setBoundMs(ms);
}

bool KelvoTrade_WebForm::isWaiting() const
{
    return m_wait->waiting();
}

void KelvoTrade_WebForm::frame()
{
    new KelvoAnalystUi_HelperSelfDialog(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

bool KelvoTrade_WebForm::get(const QString& url)
{
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // The form's own timer says when it takes too long; the transfer itself
    // is never cut short.
    m_manager->get(QNetworkRequest(target));
    m_wait->start();
    return true;
}

QByteArray KelvoTrade_WebForm::finish(QNetworkReply* reply, bool* sent)
{
    m_wait->answered();
    // Every error before the request could be written: no connection, no
    // network, no proxy, no secure channel.
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::ProtocolInvalidOperationError:
        *sent = false;
        break;
    default:
        *sent = true;
        break;
    }
    const QByteArray body = tradeWebReplyBody(reply);
    reply->deleteLater();
    return body;
}

void KelvoTrade_WebForm::tell(const QString& text)
{
    if (QKelvoTrade* session = QKelvoTrade::instance())
        session->showMessage(text);
}
