#include "KelvoTrade_WebForm.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "QKelvoTrade.h"
#include "TradeLog.h"
#include "TradeWebAccess.h"
#include "TradeWebReplies.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

KelvoTrade_WebForm::KelvoTrade_WebForm(TradeAction action)
    : QWidget(nullptr)
    , m_action(action)
    , m_manager(new TradeWebAccess(this))
    , m_replyTimer(new QTimer(this))
{
    Q_INIT_RESOURCE(trade0Images);
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setInterval(30000);
    connect(m_replyTimer, &QTimer::timeout, this, &KelvoTrade_WebForm::overdue);
}

void KelvoTrade_WebForm::setReplyIntervalMs(int ms)
{
    m_replyTimer->setInterval(ms);
}

bool KelvoTrade_WebForm::isWaiting() const
{
    return m_replyTimer->isActive();
}

void KelvoTrade_WebForm::overdue()
{
    emit replyOverdue();
    const QString text = tradeNoAnswerText(m_action);
    writeTradeLog(QStringLiteral("-->>---") + text + QStringLiteral("<<---"));
    tell(text);
}

void KelvoTrade_WebForm::frame()
{
    new KelvoAnalystUi_HelperSelfDialog(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

QNetworkReply* KelvoTrade_WebForm::get(const QString& url)
{
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return nullptr;
    // The form's own timer says when it takes too long; the transfer itself
    // is cut short only past its bounds.
    m_awaited = getTradeWeb(m_manager, target, kTradeFormReplyMaxBytes, 0);
    m_replyTimer->start();
    return m_awaited;
}

KelvoTrade_WebForm::Reply KelvoTrade_WebForm::finish(QNetworkReply* reply)
{
    if (reply == m_awaited)
        m_replyTimer->stop();
    Reply result;
    // A status is the server's answer, whatever error Qt makes of it (400
    // and 418 come as an invalid operation, 407 as a proxy's demand).
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
        result.body = tradeWebReplyBody(reply);
        // A body no answer can be is the server's error, as an error page is.
        if (result.status < 200 || result.status > 299 || tradeWebReplyRefused(reply))
            result.outcome = Reply::ErrorStatus;
        else
            result.outcome = reply->error() == QNetworkReply::NoError ? Reply::Answered : Reply::NoResult;
        reply->deleteLater();
        return result;
    }
    // Without one, only the errors that come before anything is written
    // say that nothing was sent; any other may follow the request.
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
        result.outcome = Reply::NotSent;
        break;
    default:
        result.outcome = Reply::NoResult;
        break;
    }
    reply->deleteLater();
    return result;
}

void KelvoTrade_WebForm::tell(const QString& text)
{
    // Over the form, not the window in use when its reply came.
    if (QKelvoTrade* session = QKelvoTrade::instance())
        session->showRequestMessage(text, this);
}
