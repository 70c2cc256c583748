/*
 * Fills message channels with made-up notices, serves them to web requests and tells the login
 * connections about each change. The constructor only works out the paths; start() creates the
 * channels once the web port is known, and publish(), run by the timer or called directly, alters
 * them and announces the change through push(). answer() and publish() both work on the copy of
 * the list that channels() takes under m_mutex, so the lock is not held while a channel works.
 */
#include "KelvoDemo_Messages.h"

#include "GbkCodec.h"
#include "KelvoDemo_Centre.h"

#include <QJsonObject>
#include <QUrl>

namespace {

const int kFirstId = 1001;
const int kSeeded = 12;

const char* const kTopics[] = {"交易时间调整通知", "新品种上市公告", "系统维护公告", "保证金比例调整",
                               "节假日休市安排", "风险提示", "手续费优惠活动", "行情服务升级"};

} // namespace

KelvoDemo_Messages::KelvoDemo_Messages(const QStringList& urls, KelvoTest_LoginServer* login, QObject* parent)
    : QObject(parent)
    , m_login(login)
{
    // An address is kept only if it ends with its own path: one that goes on with a query, such as
    // /news?x=1, is passed over, and so is one without a path.
    for (const QString& url : urls) {
        const QString path = QUrl(url).path();
        if (!path.isEmpty() && url.endsWith(path))
            m_paths.append(path);
    }
    connect(&m_timer, &QTimer::timeout, this, &KelvoDemo_Messages::publish);
}

KelvoTest_MessageChannel::Message KelvoDemo_Messages::message(int id, const QDateTime& dt)
{
    // The id picks the topic: with 8 topics, id 1001 gives 1001 % 8 = 1, the second one.
    const QString topic = QString::fromUtf8(kTopics[id % (sizeof(kTopics) / sizeof(kTopics[0]))]);
    KelvoTest_MessageChannel::Message message;
    message.id = id;
    message.dt = dt;
    message.title = QStringLiteral("%1 (第%2号)").arg(topic).arg(id);
    message.shortmsg = QStringLiteral("演示中心发布的第%1号消息。").arg(id);
    const QString body = QStringLiteral("<h3>%1</h3><p>各位用户：</p><p>这是演示中心于%2发布的第%3号消息，"
                                        "内容仅供演示。</p><p>演示交易中心</p>")
                             .arg(message.title, dt.toString(QStringLiteral("yyyy年MM月dd日 hh:mm")))
                             .arg(id);
    message.body = GbkCodec::fromUnicode(body);
    return message;
}

void KelvoDemo_Messages::start(quint16 webPort, int intervalMs)
{
    // One clock reading dates all the seeds, eight hours apart: i = 0 lies 11 * 8 + 1 = 89 hours
    // back, i = 11 one hour, so ids 1001 to 1012 rise with time.
    const QDateTime now = KelvoDemo_Centre::wallNow();
    QList<QSharedPointer<KelvoTest_MessageChannel>> channels;
    for (const QString& path : qAsConst(m_paths)) {
        auto channel
            = QSharedPointer<KelvoTest_MessageChannel>::create(QStringLiteral("http://127.0.0.1:%1").arg(webPort), path);
        // A dozen messages, the oldest four days back, the newest an hour ago.
        for (int i = 0; i < kSeeded; ++i)
            channel->put(message(kFirstId + i, now.addSecs(-3600 * 8 * (kSeeded - 1 - i) - 3600)));
        channels.append(channel);
    }
    {
        // The finished list goes in as a whole, so a reader on another thread sees either the
        // former channels or all the new ones.
        QMutexLocker lock(&m_mutex);
        m_channels = channels;
    }
    if (intervalMs > 0 && !channels.isEmpty())
        m_timer.start(intervalMs);
}

QList<QSharedPointer<KelvoTest_MessageChannel>> KelvoDemo_Messages::channels() const
{
    QMutexLocker lock(&m_mutex);
    return m_channels;
}

bool KelvoDemo_Messages::answer(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    for (const QSharedPointer<KelvoTest_MessageChannel>& channel : channels()) {
        if (channel->answer(target, response))
            return true;
    }
    return false;
}

void KelvoDemo_Messages::push(const QJsonObject& item)
{
    const QJsonObject pushed = KelvoTest_LoginServer::pushedMessage(item);
    for (int connection : m_login->server().openConnections())
        m_login->push(connection, pushed);
}

void KelvoDemo_Messages::publish()
{
    // Rounds count from 1. Multiples of 4 correct a message and rounds 5, 11, 17 and so on
    // withdraw one; the latter are odd, so the two never meet. A channel that fails the branch's
    // own condition gets a new message instead.
    ++m_round;
    for (const QSharedPointer<KelvoTest_MessageChannel>& channel : channels()) {
        const int newest = channel->newestId();
        if (m_round % 4 == 0 && newest > 0) {
            // The newest message is corrected.
            KelvoTest_MessageChannel::Message changed = channel->messages().first();
            changed.title += QStringLiteral(" (更正)");
            changed.body += GbkCodec::fromUnicode(QStringLiteral("<p>（本消息已更正）</p>"));
            // The channel changes before the push, here and in the other branches, so a client
            // that fetches on the announcement finds the new state.
            channel->put(changed);
            push(QJsonObject{{"cmd", 1},
                             {"id", changed.id},
                             {"title", changed.title},
                             {"shortmsg", changed.shortmsg},
                             {"md5", KelvoTest_MessageChannel::md5Of(changed.body)},
                             {"url", channel->url()}});
        } else if (m_round % 6 == 5 && channel->messages().size() > kSeeded) {
            // The oldest is withdrawn, so the channel stays the same size.
            const int oldest = channel->messages().last().id;
            channel->remove(oldest);
            push(QJsonObject{{"cmd", 2}, {"id", oldest}, {"url", channel->url()}});
        } else {
            channel->put(message(newest + 1, KelvoDemo_Centre::wallNow()));
            push(QJsonObject{{"cmd", 0}, {"url", channel->url()}});
        }
    }
}
