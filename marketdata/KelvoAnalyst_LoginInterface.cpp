/*
 * Runs the client's side of the login conversation: it sends the login request, turns what the
 * server sends into JSON objects and reports each outcome as a signal. Received bytes pass from
 * onReceive through the framing and the wire decoder to handle(), which picks a handler by "cmd".
 * The login request must be set before the link starts. handleLoginReply and onLoopEnd share
 * m_resultDelivered, so a loop that ends unanswered still reports one empty result.
 */
#include "KelvoAnalyst_LoginInterface.h"

#include "GbkCodec.h"
#include "IForumInterface.h"
#include "JsonField.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_LoginInterfaceWire.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoLogging.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaObject>

namespace {

using Wire = KelvoAnalyst_LoginInterfaceWire;

// One pointer serves all links, so setForumCommand redirects refreshBlog for each of them.
KelvoAnalyst_LoginInterface::ForumCommand sForumCommand = &IForumInterface::command;

// The login result crosses from the link's thread to the GUI thread.
void registerResultType()
{
    // A static local registers the type once, however many links are made. A queued signal needs
    // the registration to copy its argument between threads.
    static const int id = qRegisterMetaType<QSharedPointer<KelvoAnalyst_JsonParserLogin>>();
    Q_UNUSED(id);
}

} // namespace

KelvoAnalyst_LoginInterface::KelvoAnalyst_LoginInterface(QObject* parent)
    : Tovi_LongLinkInterface(parent)
    , m_keepLoginOnTakeover(KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG))
    , m_forumRefresh(KelvoAnalyst_ConfigHelper::flagSet(F_HAS_FORUM))
    , m_parseSettings(KelvoAnalyst_JsonParserLogin::Settings::fromConfig())
{
    registerResultType();
    // Reconnecting stays off until handleLoginReply has accepted a login.
    setNeedReconnect(false);
    setHeartSecs(120);
    // Without a clock the link still works; its server time merely has no receiver here.
    if (KelvoAnalyst_ServerTimeSyncLogin* clock = KelvoAnalyst_ServerTimeSyncLogin::instance())
        connect(this, &KelvoAnalyst_LoginInterface::signal_ServerTime, clock,
                &KelvoAnalyst_ServerTimeSync::setServerTime);
}

KelvoAnalyst_LoginInterface::~KelvoAnalyst_LoginInterface()
{
    // Ends the loop while this object is still whole, so that its own
    // onLoopEnd delivers the result of an unanswered login.
    stop();
    // The members, m_framing among them, are destroyed once this body returns, so the thread must
    // have finished by then.
    wait();
}

void KelvoAnalyst_LoginInterface::setLoginRequest(const QString& userName, const QString& password)
{
    const int userType = KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED | F_VISITOR) ? 3 : 1;
    const QString request = Wire::loginRequest(userName, password, userType);
    // The flag decides the encoding of this request alone: changePassword sends GBK and
    // Wire::decode reads GBK whatever it says.
    setFirstMsg(KelvoAnalyst_ConfigHelper::flagSet(F_USE_UTF8_LOGIN) ? request.toUtf8()
                                                                     : GbkCodec::fromUnicode(request));
}

void KelvoAnalyst_LoginInterface::changePassword(const QString& oldPassword, const QString& newPassword)
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    // Without a configuration the request goes out with user id 0.
    const int uid = config ? config->userId : 0;
    sendRequest(GbkCodec::fromUnicode(Wire::passwordChangeRequest(uid, oldPassword, newPassword)));
}

void KelvoAnalyst_LoginInterface::setForumCommand(ForumCommand command)
{
    sForumCommand = command;
}

void KelvoAnalyst_LoginInterface::onReceive(QByteArray& buffer)
{
    // Messages after a stop in the same read are still handled.
    QList<QByteArray> messages = m_framing.take(buffer);
    // A message that cannot be decoded costs only itself: it is logged and the loop goes on with
    // the next.
    while (!messages.isEmpty()) {
        QJsonObject object;
        QString error;
        // Each message's bytes go as it is read.
        if (Wire::decode(messages.takeFirst(), &object, &error))
            handle(object);
        else
            qCDebug(lcMarketData) << "login link: message dropped:" << error;
    }
}

// An offset left over from the last connection would let take() begin its search past the new
// buffer's first bytes and miss a terminator there.
void KelvoAnalyst_LoginInterface::onLoopStart()
{
    // Every connection starts with an empty buffer.
    m_framing.reset();
    Tovi_LongLinkInterface::onLoopStart();
}

// The flag is never cleared, so once a reply was reported, a later end of the loop adds nothing.
// The empty result keeps its defaults, status -1 and no message.
void KelvoAnalyst_LoginInterface::onLoopEnd()
{
    if (m_resultDelivered)
        return;
    m_resultDelivered = true;
    emit signal_LoginEnd(QSharedPointer<KelvoAnalyst_JsonParserLogin>::create());
}

// A type other than 0 or 1 does nothing, and the command's return value is ignored.
void KelvoAnalyst_LoginInterface::refreshBlog(int FId, int type)
{
    if (type == 0)
        sForumCommand(QStringLiteral("RefreshFid"), QVariant(FId));
    else if (type == 1)
        sForumCommand(QStringLiteral("RefreshNid"), QVariant(FId));
}

void KelvoAnalyst_LoginInterface::handle(const QJsonObject& object)
{
    const JsonField message(object);
    const int cmd = message[QStringLiteral("cmd")].toInt32();
    qCDebug(lcMarketData) << "cmd" << cmd;
    switch (cmd) {
    case 101:
        handleServerTime(message);
        break;
    case 102:
        handleLoginReply(message);
        break;
    // The reason is set before stop(), so it is in place when the thread has finished. A link that
    // keeps its login ignores the message and its reason stays 0.
    case 103:
        if (!m_keepLoginOnTakeover) {
            m_reloginReason = 1;
            stop();
        }
        break;
    case 107:
        emit signal_ModPwdMsg(message[QStringLiteral("rst")].toInt32());
        break;
    case 108:
        handlePushedMessage(message[QStringLiteral("para")][QStringLiteral("message")]);
        break;
    case 111:
        m_reloginReason = 2;
        stop();
        break;
    default:
        break;
    }
}

void KelvoAnalyst_LoginInterface::handleServerTime(const JsonField& message)
{
    // Seconds of the server's local time, eight hours ahead of UTC. The
    // arithmetic wraps instead of overflowing on a wild value.
    const quint64 seconds = quint64(message[QStringLiteral("para")][QStringLiteral("time")].toInt64());
    // Example: 1700028800 seconds become 1700028800000 ms, less 28800000 gives 1700000000000 ms
    // since the UTC epoch.
    const qint64 msecs = qint64(seconds * 1000u - 28800000u);
    emit signal_ServerTime(QDateTime::fromMSecsSinceEpoch(msecs));
}

void KelvoAnalyst_LoginInterface::handleLoginReply(const JsonField& message)
{
    const auto result = QSharedPointer<KelvoAnalyst_JsonParserLogin>::create();
    result->status = message[QStringLiteral("rst")].toInt32();
    result->message = message[QStringLiteral("reason")].toText();
    if (result->status != 0) {
        // The server's own text wins; the built-in table only fills in for an empty one.
        if (result->message.isEmpty())
            result->message = Wire::reasonText(result->status);
        stop();
    } else {
        result->UID = message[QStringLiteral("UID")].toInt32();
        // parse() can turn the 0 into -1, which is why the status is tested again below.
        result->parse(message[QStringLiteral("para")], m_parseSettings, abortFlag());
        // A usable login is kept: the link reconnects and logs in again.
        if (result->status == 0)
            setNeedReconnect(true);
    }
    m_resultDelivered = true;
    // Emitted last, with all fields filled, because receivers share this very object through the
    // pointer.
    emit signal_LoginEnd(result);
}

// The "cmd" here belongs to the pushed item and has its own numbering, apart from the one handle()
// switches on.
void KelvoAnalyst_LoginInterface::handlePushedMessage(const JsonField& item)
{
    qCDebug(lcMarketData) << "new message";
    switch (item[QStringLiteral("cmd")].toInt64()) {
    case 0: {
        const QString url = item[QStringLiteral("url")].toText();
        if (!url.isEmpty())
            emit signal_NewMessage(url);
        break;
    }
    case 1: {
        QVariantMap data;
        // The id is stored as a number, the four other values as text, each under its JSON name.
        data.insert(QStringLiteral("id"), item[QStringLiteral("id")].toInteger());
        for (const QString& key :
             {QStringLiteral("md5"), QStringLiteral("title"), QStringLiteral("shortmsg"), QStringLiteral("url")})
            data.insert(key, item[key].toText());
        emit signal_UpdateItemData(data);
        break;
    }
    case 2:
        emit signal_DeleteItemData(item[QStringLiteral("url")].toText(), item[QStringLiteral("id")].toInt32());
        break;
    case 5: {
        if (!m_forumRefresh)
            break;
        // The forum page lives in the GUI thread, where this object belongs.
        const JsonField fid = item[QStringLiteral("fid")];
        // "fid" and "newsid" are tested separately, so one notice can refresh both. The lambda
        // takes a copy of the id because it runs after this method has returned; Qt drops the call
        // if the link is destroyed first.
        if (!fid.isNull()) {
            const int id = fid.toInt32();
            QMetaObject::invokeMethod(
                this, [this, id] { refreshBlog(id, 0); }, Qt::QueuedConnection);
        }
        const JsonField newsId = item[QStringLiteral("newsid")];
        if (!newsId.isNull()) {
            const int id = newsId.toInt32();
            qCDebug(lcMarketData) << "refresh news :nid" << id;
            QMetaObject::invokeMethod(
                this, [this, id] { refreshBlog(id, 1); }, Qt::QueuedConnection);
        }
        break;
    }
    default:
        break;
    }
}
