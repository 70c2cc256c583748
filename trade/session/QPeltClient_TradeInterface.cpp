/*
 * Turns the bytes a connection delivers into read replies and paces reconnection when the peer
 * sends too much. onLoopStart() clears what the last connection left, then onReceive() runs in the
 * link's thread, parses each message and emits it raw and then read. Pushes pass through
 * m_lastPush, which lets a burst share one signal. The framing's out-of-step state leads into
 * backOff(), and an account reply that arrives whole leads into endBackoff(); the two share
 * m_tooLong and m_usualReconnectSecs.
 */
#include "QPeltClient_TradeInterface.h"

#include "QPeltClient_LoginRequest.h"
#include "TradeSettings.h"

QPeltClient_TradeInterface::QPeltClient_TradeInterface(QObject* parent)
    : Tovi_LongLinkInterface(parent)
    , m_withFirstPrice(CompanyName == QLatin1String("wd"))
{
    // The signals carry these types from the link's thread to another one, and a queued connection
    // can copy only registered types.
    qRegisterMetaType<QSharedPointer<QString>>();
    qRegisterMetaType<TradeReply>();
    qRegisterMetaType<QSharedPointer<TradeAccountPush>>();
    setNeedReconnect(true);
}

QPeltClient_TradeInterface::~QPeltClient_TradeInterface()
{
    stop();
    disconnect(this, &QPeltClient_TradeInterface::signal_NetStateChanged, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_ConnectionChanged, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_DataReceived, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_ConnectionMessage, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_ConnectionPush, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_ReplyTooLarge, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_ReconnectError, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_Reconnect, nullptr, nullptr);
    disconnect(this, &QPeltClient_TradeInterface::signal_ReconnectTimer, nullptr, nullptr);
    // The thread runs overrides of this class and uses its members, so it must have ended before
    // they are destroyed; a wait in the base destructor would come too late.
    wait();
}

void QPeltClient_TradeInterface::loginAndStart(const QString& host, int port, const QString& user,
                                               const QString& password)
{
    setLogin(user, password);
    // Ports above 32767 do not fit a short: 40000 goes in as -25536, which has the same 16 bits.
    start(host, static_cast<short>(quint16(port)));
}

void QPeltClient_TradeInterface::setLogin(const QString& user, const QString& password)
{
    QPeltClient_LoginRequest request;
    request.loginname = user;
    request.password = password;
    setFirstMsg(request.message());
}

void QPeltClient_TradeInterface::sendLogin()
{
    sendRequest(firstMsg());
}

void QPeltClient_TradeInterface::onReceive(QByteArray& buffer)
{
    const QList<QString> messages = m_framing.take(buffer);
    // Read while the connection stands: its number stays until it ends here.
    const quint64 connection = standingConnection();
    for (const QString& message : messages) {
        // A link being stopped reads no further.
        if (isAborted())
            return;
        const TradeReply reply = readTradeReply(message, m_withFirstPrice);
        emit signal_DataReceived(QSharedPointer<QString>::create(message));
        const QString& bc = reply.envelope.Bc;
        if (bc == QLatin1String("load_userinfo") || bc == QLatin1String("update_user"))
            endBackoff();
        if (bc != QLatin1String("update_user")) {
            // A message in between closes the push for joining. Otherwise a push read after it
            // would be folded into one emitted before it, and the session would apply the two out
            // of order.
            m_lastPush.reset();
            emit signal_ConnectionMessage(connection, reply);
        } else if (!m_lastPush || !m_lastPush->join(reply)) {
            m_lastPush = QSharedPointer<TradeAccountPush>::create(reply);
            emit signal_ConnectionPush(connection, m_lastPush);
        }
    }
    // The base drops the connection and, reconnection being on, builds a new one.
    if (m_framing.outOfStep()) {
        // The messages before the long one are handled by now, so an account among them has
        // already ended an older run and this drop counts as the first of a new one.
        backOff(connection);
        setErrorFlag();
    }
}

void QPeltClient_TradeInterface::onLoopStart()
{
    // Every connection starts with an empty buffer.
    m_framing.reset();
    // The old push was emitted with the old connection's number; joining to it would pass off new
    // data under that number.
    m_lastPush.reset();
}

void QPeltClient_TradeInterface::backOff(quint64 connection)
{
    // The same reply comes again on the next connection, most likely: the
    // server is asked less and less often, and the user is told once.
    if (m_tooLong == 0) {
        // Saved on the first drop only, since later in the run reconnectSecs() returns the
        // lengthened value.
        m_usualReconnectSecs = reconnectSecs();
        emit signal_ReplyTooLarge(connection);
    }
    m_tooLong = qMin(m_tooLong + 1, 16);
    const int longest = qMax(m_usualReconnectSecs, longestBackoffSteps());
    // With a usual countdown of 5 the run goes 5, 10, 20, 40, 80, 160, then 300 instead of 320. A
    // usual value of 0 doubles from 1. The count stops at 16, so the shift is at most 15 and the
    // 64-bit product cannot overflow before it is capped.
    setReconnectSecs(int(qMin<qint64>(qint64(qMax(m_usualReconnectSecs, 1)) << (m_tooLong - 1), longest)));
}

void QPeltClient_TradeInterface::endBackoff()
{
    // Outside a run the saved countdown is not current, so it must not be written back.
    if (m_tooLong == 0)
        return;
    m_tooLong = 0;
    setReconnectSecs(m_usualReconnectSecs);
}
