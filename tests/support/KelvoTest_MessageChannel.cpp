/*
 * Holds messages in memory and turns request targets into replies. put() keeps the list sorted by
 * descending id, which newestId() and the paging rely on. answer() works on a copy of the list, so
 * the mutex is not held while a reply is built, and a put() or remove() from another thread shows
 * from the next request on.
 */
#include "KelvoTest_MessageChannel.h"

#include "GbkCodec.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

KelvoTest_MessageChannel::KelvoTest_MessageChannel(const QString& base, const QString& path)
    : m_base(base)
    , m_path(path)
{
}

QString KelvoTest_MessageChannel::url() const
{
    return m_base + m_path;
}

QString KelvoTest_MessageChannel::bodyUrl(int id) const
{
    return url() + QStringLiteral("body/%1.htm").arg(id);
}

QString KelvoTest_MessageChannel::md5Of(const QByteArray& body)
{
    return QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex());
}

void KelvoTest_MessageChannel::put(const Message& message)
{
    QMutexLocker lock(&m_mutex);
    for (Message& held : m_messages) {
        if (held.id == message.id) {
            // The id is unchanged, so the message can keep its place without sorting again.
            held = message;
            return;
        }
    }
    m_messages.append(message);
    std::sort(m_messages.begin(), m_messages.end(), [](const Message& a, const Message& b) { return a.id > b.id; });
}

bool KelvoTest_MessageChannel::remove(int id)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_messages.size(); ++i) {
        if (m_messages.at(i).id == id) {
            m_messages.removeAt(i);
            return true;
        }
    }
    return false;
}

QList<KelvoTest_MessageChannel::Message> KelvoTest_MessageChannel::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

int KelvoTest_MessageChannel::newestId() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages.isEmpty() ? 0 : m_messages.first().id;
}

QByteArray KelvoTest_MessageChannel::listReply(const QList<Message>& messages) const
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gbk\"?>\n<list>\n");
    for (const Message& message : messages) {
        // The five strings go into a single arg() call, which replaces the markers in one pass;
        // chained calls would also replace a "%6" that occurs in a title. Titles, texts and urls
        // are escaped to keep the XML well-formed.
        xml += QStringLiteral("<item><id>%1</id><dt>%2</dt><url>%3</url><md5>%4</md5><title>%5</title>"
                              "<shortmsg>%6</shortmsg></item>\n")
                   .arg(message.id)
                   .arg(message.dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), bodyUrl(message.id).toHtmlEscaped(),
                        message.md5.isEmpty() ? md5Of(message.body) : message.md5, message.title.toHtmlEscaped(),
                        message.shortmsg.toHtmlEscaped());
    }
    xml += QStringLiteral("</list>\n");
    return GbkCodec::fromUnicode(xml);
}

bool KelvoTest_MessageChannel::answer(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    if (!target.startsWith(m_path))
        return false;
    // The host only makes the target a full URL for parsing; just its path and query are used.
    const QUrl request(QStringLiteral("http://127.0.0.1") + target);
    const QString rest = request.path().mid(m_path.size());
    const QList<Message> held = messages();
    if (rest == QLatin1String("query.php")) {
        const QUrlQuery query(request);
        // A missing or unreadable count becomes 0 and gives an empty list; 500 is cut to 100.
        const int count = qBound(0, query.queryItemValue(QStringLiteral("count")).toInt(), 100);
        // Stays false when "lt" is missing or no number, and the page then starts at the newest
        // message. With ids 5, 4, 3, 2, "count=2&lt=4" gives 3 and 2.
        bool below = false;
        const int lt = query.queryItemValue(QStringLiteral("lt")).toInt(&below);
        QList<Message> page;
        for (const Message& message : held) {
            if (page.size() >= count)
                break;
            if (!below || message.id < lt)
                page.append(message);
        }
        *response = KelvoTest_HttpResponder::ok(listReply(page));
        return true;
    }
    if (rest.startsWith(QLatin1String("body/")) && rest.endsWith(QLatin1String(".htm"))) {
        bool ok = false;
        // 9 is the length of "body/" plus ".htm": "body/12.htm" has 11 characters, so 2 are read
        // from position 5. An empty or non-numeric id leaves ok false and matches no message.
        const int id = rest.mid(5, rest.size() - 9).toInt(&ok);
        for (const Message& message : held) {
            if (ok && message.id == id) {
                *response = KelvoTest_HttpResponder::ok(message.body);
                return true;
            }
        }
    }
    // Unknown ids and other paths below the channel end here with the response untouched.
    return false;
}
