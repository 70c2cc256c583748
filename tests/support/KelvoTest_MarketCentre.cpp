/*
 * Ties a login server, a quote server and a chart-data server into one simulated centre around a
 * shared table of commodities. addMarket() fills that table and hands out the ids; login replies,
 * code frames, quotes and snapshots are then built from it. Subscriptions arrive in the quote
 * server's thread and are noted under m_mutex, and the broadcast methods use those notes to choose
 * their receivers. Markets have to be added before the login answer is set or a client subscribes,
 * because both take the table as it stands at that moment.
 */
#include "KelvoTest_MarketCentre.h"

#include "GbkCodec.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_WaitFor.h"
#include "Md5.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

namespace {

const QByteArray kTerminator("\r\n\r\n");

} // namespace

KelvoTest_MarketCentre::KelvoTest_MarketCentre(quint16 loginPort, quint16 quotePort, quint16 chartPort)
    : m_login(loginPort)
    , m_quotes(quotePort)
    , m_charts(chartPort)
{
    // The mode is looked up for each call, so setHkStock() takes effect without installing another
    // handler.
    m_quotes.setHandler([this](int connection, QByteArray& pending) {
        return isHkStock() ? answerHkSubscription(connection, pending) : answerSubscription(connection, pending);
    });
}

void KelvoTest_MarketCentre::addMarket(int number, const QString& name, const QStringList& codes)
{
    QList<Commodity> commodities;
    for (const QString& code : codes)
        commodities.append({code, code});
    addMarket(number, name, commodities);
}

void KelvoTest_MarketCentre::addMarket(int number, const QString& name, const QList<Commodity>& commodities)
{
    QJsonArray merps;
    {
        QMutexLocker lock(&m_mutex);
        for (const Commodity& commodity : commodities) {
            // Ids run on across markets: two codes in the first market get 1 and 2, and the first
            // code of the next gets 3. No commodity gets 0, which idOf() uses for "not found".
            m_merps.append({number, commodity.code, quint16(m_merps.size() + 1)});
            merps.append(QJsonObject{{"mpcode", commodity.code},
                                     {"mpname", commodity.name},
                                     {"precision", 2},
                                     {"unit", 1},
                                     {"diff", 0},
                                     {"OCTlist", QJsonArray()}});
        }
    }
    const QString key = QString::number(number);
    m_markets.insert(key,
                     QJsonObject{{"marketID", key},
                                 {"name", name},
                                 {"type", 0},
                                 {"index", m_marketOrder.size()},
                                 {"unit", 1},
                                 {"operator", 1},
                                 {"tradeMarket", true},
                                 {"merplist", merps}});
    // Adding a number again replaces its definition above and moves the market to the end of the
    // order, so it is listed once.
    m_marketOrder.removeAll(key);
    m_marketOrder.append(key);
}

// Markets are listed in the order they were added, which m_marketOrder keeps because QJsonObject
// sorts its keys.
QJsonObject KelvoTest_MarketCentre::loginPara() const
{
    QJsonArray markets;
    for (const QString& key : m_marketOrder)
        markets.append(m_markets.value(key));
    QJsonObject para{{"version", "0"},     {"GIP", "127.0.0.1"},       {"GPort", m_charts.port()},
                     {"PIP", "127.0.0.1"}, {"PPort", m_quotes.port()}, {"marketlist", markets}};
    if (m_hkWeb) {
        // The digest is taken over the same bytes that are published at "/hk/login.json", so a
        // change to the markets or the data date alters both.
        para.insert("MD5", md5HexLower(hkLoginFile()));
        para.insert("URL", m_hkWeb->url("/hk/"));
        para.insert("DBURL", m_hkWeb->url("/"));
    }
    return para;
}

// Keeps a plain pointer to `web` without owning it, so the responder has to stay alive while the
// centre uses it.
void KelvoTest_MarketCentre::setHkStock(KelvoTest_HttpResponder* web, const SnapshotMaker& snapshot)
{
    m_hkWeb = web;
    {
        QMutexLocker lock(&m_mutex);
        m_snapshot = snapshot;
    }
    web->setResponse("/hk/login.json", KelvoTest_HttpResponder::ok(hkLoginFile()));
}

// Publishes the file again at once in HK-stock mode. A login answer set earlier still carries the
// digest of the previous file, so answerLogins() has to follow this call.
void KelvoTest_MarketCentre::setHkDataDate(const QDate& date)
{
    m_hkDataDate = date;
    if (m_hkWeb)
        m_hkWeb->setResponse("/hk/login.json", KelvoTest_HttpResponder::ok(hkLoginFile()));
}

// Starts from the definitions made by addMarket() and adds the ids and session reference to
// copies, leaving m_markets unchanged. hkId() locks m_mutex for each commodity, so this must not
// be called with that mutex held.
QByteArray KelvoTest_MarketCentre::hkLoginFile() const
{
    QJsonArray markets;
    for (const QString& key : m_marketOrder) {
        QJsonObject market = m_markets.value(key).toObject();
        QJsonArray merps;
        for (const QJsonValue& value : market.value("merplist").toArray()) {
            QJsonObject merp = value.toObject();
            merp.insert("index", hkId(key.toInt(), merp.value("mpcode").toString()));
            // Refers to the single session record below, whose "index" is 1.
            merp.insert("OCTlist", QJsonArray{1});
            merps.append(merp);
        }
        market.insert("merplist", merps);
        if (m_hkDataDate.isValid())
            market.insert("dd", m_hkDataDate.toString("yyyy-MM-dd"));
        markets.append(market);
    }
    const QJsonObject sessions{{"index", 1},
                               {"week", QJsonArray{1, 2, 3, 4, 5, 6, 7}},
                               {"OTCT", QJsonArray{QJsonObject{{"opentime", "00:00"}, {"closetime", "23:59"}}}}};
    const QJsonObject file{{"marketlist", markets}, {"OCTDic", QJsonArray{sessions}}};
    return GbkCodec::fromUnicode(QString::fromUtf8(QJsonDocument(file).toJson(QJsonDocument::Compact)));
}

int KelvoTest_MarketCentre::hkId(int market, const QString& code) const
{
    return idOf(market, code);
}

QSet<int> KelvoTest_MarketCentre::hkSubscription(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_hkSubscriptions.value(connection);
}

bool KelvoTest_MarketCentre::waitForHkSubscription(int connection, int timeoutMs) const
{
    return kelvoTestWaitFor([&] { return !hkSubscription(connection).isEmpty(); }, timeoutMs);
}

// Filters the records separately for each connection, keeping their order. With records for ids 1,
// 2 and 3, a connection subscribed to 1 and 3 gets one block with a count of 2, and a connection
// subscribed to none of them gets nothing.
void KelvoTest_MarketCentre::broadcastHkRecords(int kind, const QList<QPair<int, QByteArray>>& records)
{
    QHash<int, QSet<int>> subscriptions;
    {
        QMutexLocker lock(&m_mutex);
        const QList<int> open = m_quotes.openConnections();
        // Drops closed connections. erase() returns the next entry, so the iterator advances by
        // hand in the other branch.
        for (auto it = m_hkSubscriptions.begin(); it != m_hkSubscriptions.end();) {
            if (open.contains(it.key()))
                ++it;
            else
                it = m_hkSubscriptions.erase(it);
        }
        // Works on a copy, so the blocks are built and sent after the mutex is released.
        subscriptions = m_hkSubscriptions;
    }
    for (auto it = subscriptions.cbegin(); it != subscriptions.cend(); ++it) {
        QByteArray body;
        int count = 0;
        for (const auto& record : records) {
            if (it.value().contains(record.first)) {
                body += record.second;
                ++count;
            }
        }
        if (count > 0)
            m_quotes.send(it.key(), {KelvoTest_TcpServer::whole(Frames::hksBlock(quint8(kind), quint32(count), body))});
    }
}

// Fixes the reply with the parameters of this moment; markets or modes changed later reach clients
// after another call.
void KelvoTest_MarketCentre::answerLogins(int uid)
{
    m_login.setLoginAnswer(KelvoTest_LoginServer::loginReply(0, uid, loginPara()));
}

QByteArray KelvoTest_MarketCentre::subscription(int connection) const
{
    const QByteArray received = m_quotes.received(connection);
    const int end = received.indexOf(kTerminator);
    return end < 0 ? QByteArray() : received.left(end + kTerminator.size());
}

bool KelvoTest_MarketCentre::waitForSubscription(int connection, int timeoutMs) const
{
    // Watches the mark set by answerSubscription() and not the received bytes, which can be
    // complete before the server has dealt with them.
    return kelvoTestWaitFor(
        [&] {
            QMutexLocker lock(&m_mutex);
            return m_subscribed.contains(connection);
        },
        timeoutMs);
}

// An unknown commodity still yields a frame, with id 0.
QByteArray KelvoTest_MarketCentre::quoteFrame(int market, const QString& code, const Frames::QuoteWords& words) const
{
    return Frames::quoteFrame(quint16(market), idOf(market, code), words);
}

void KelvoTest_MarketCentre::sendQuote(int connection, int market, const QString& code, const Frames::QuoteWords& words)
{
    m_quotes.send(connection, {KelvoTest_TcpServer::whole(quoteFrame(market, code, words))});
}

void KelvoTest_MarketCentre::broadcastQuotes(const QByteArray& frames)
{
    const QList<int> open = m_quotes.openConnections();
    QList<int> targets;
    {
        QMutexLocker lock(&m_mutex);
        // Closed connections leave the set here, so it never outgrows the
        // open ones.
        QSet<int> stillOpen;
        for (int connection : open) {
            if (m_subscribed.contains(connection)) {
                stillOpen.insert(connection);
                targets.append(connection);
            }
        }
        m_subscribed = stillOpen;
    }
    // Sent after the lock is released, so the quote server's thread can go on answering
    // subscriptions.
    for (int connection : qAsConst(targets))
        m_quotes.send(connection, {KelvoTest_TcpServer::whole(frames)});
}

// Until the first call the centre installs no handler on the chart-data server. A later call swaps
// the stored handler, which answerHistory() picks up with the next data.
void KelvoTest_MarketCentre::setHistoryHandler(const HistoryHandler& handler)
{
    {
        QMutexLocker lock(&m_mutex);
        m_historyHandler = handler;
    }
    m_charts.setHandler([this](int, QByteArray& pending) { return answerHistory(pending); });
}

QList<QJsonObject> KelvoTest_MarketCentre::historyRequests(int connection) const
{
    QList<QJsonObject> requests;
    // Heartbeats ("\r\n") run into the requests or make empty ones.
    for (const QByteArray& piece : m_charts.received(connection).split('\n')) {
        const QByteArray text = piece.trimmed();
        if (!text.isEmpty())
            requests.append(QJsonDocument::fromJson(GbkCodec::toUnicode(text).toUtf8()).object());
    }
    return requests;
}

bool KelvoTest_MarketCentre::waitForHistoryRequests(int connection, int count, int timeoutMs) const
{
    return kelvoTestWaitFor([&] { return historyRequests(connection).size() >= count; }, timeoutMs);
}

// The header announces the number of items that follow in 16 bits, so a series can hold at most
// 65535 bars.
QByteArray KelvoTest_MarketCentre::seriesFrames(quint32 market, const QByteArray& code, quint16 period,
                                                const QList<Frames::Bar>& bars, bool points)
{
    QByteArray frames = Frames::seriesFrame(market, code, quint16(bars.size()), period);
    for (const Frames::Bar& bar : bars)
        frames += points ? Frames::pointFrame(bar) : Frames::barFrame(bar);
    return frames;
}

// Takes the first terminated message as the subscription without looking at its content, and
// answers with the code frames of all commodities in one piece. An incomplete message stays in
// pending.
KelvoTest_TcpServer::Steps KelvoTest_MarketCentre::answerSubscription(int connection, QByteArray& pending)
{
    QMutexLocker lock(&m_mutex);
    if (m_subscribed.contains(connection)) {
        // Heartbeats follow the subscription; nothing more is read.
        pending.clear();
        return {};
    }
    if (!pending.contains(kTerminator))
        return {};
    pending.clear();
    QByteArray codes;
    for (const Merp& merp : qAsConst(m_merps))
        codes += Frames::codeFrame(quint16(merp.market), merp.id, GbkCodec::fromUnicode(merp.code));
    m_subscribed.insert(connection);
    return {KelvoTest_TcpServer::whole(codes)};
}

// Handles each complete message in turn and joins the blocks into one answer. For mapID [3, 1, 9]
// in a centre with ids 1 to 3, the block holds the snapshots of 1 and 3, in table order, with a
// count of 2.
KelvoTest_TcpServer::Steps KelvoTest_MarketCentre::answerHkSubscription(int connection, QByteArray& pending)
{
    QByteArray answer;
    for (const QByteArray& text : KelvoTest_LoginServer::takeMessages(pending)) {
        const QJsonObject request = QJsonDocument::fromJson(GbkCodec::toUnicode(text).toUtf8()).object();
        // The command is compared as a JSON string; a numeric 7004 reads as an empty string and is
        // skipped.
        if (request.value("cmdCode").toString() != QLatin1String("7004"))
            continue;
        QSet<int> ids;
        for (const QJsonValue& id : request.value("mapID").toArray())
            ids.insert(id.toInt());
        SnapshotMaker snapshot;
        QList<int> known;
        {
            QMutexLocker lock(&m_mutex);
            // Replaces the connection's earlier ids. Ids the centre does not know are kept too, so
            // broadcastHkRecords() can still match them.
            m_hkSubscriptions.insert(connection, ids);
            snapshot = m_snapshot;
            for (const Merp& merp : qAsConst(m_merps)) {
                if (ids.contains(merp.id))
                    known.append(merp.id);
            }
        }
        QByteArray records;
        const quint32 now = quint32(QDateTime::currentSecsSinceEpoch());
        // Runs without the mutex, so a snapshot maker may call methods that lock it, such as
        // hkId().
        for (int id : qAsConst(known))
            records += snapshot ? snapshot(id)
                                : Frames::hksSnapshot(now, quint16(id), {100, 0, 100, 100, 100, 100, 1, 100}, {});
        answer += Frames::hksBlock(2, quint32(known.size()), records);
    }
    if (answer.isEmpty())
        return {};
    return {KelvoTest_TcpServer::whole(answer)};
}

// Passes each complete message to the handler, whatever its cmdCode, and joins the results. The
// handler is copied under the lock and called outside it, so it may use the centre's locking
// methods.
KelvoTest_TcpServer::Steps KelvoTest_MarketCentre::answerHistory(QByteArray& pending)
{
    HistoryHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        handler = m_historyHandler;
    }
    QByteArray answer;
    for (const QByteArray& text : KelvoTest_LoginServer::takeMessages(pending)) {
        if (handler)
            answer += handler(QJsonDocument::fromJson(GbkCodec::toUnicode(text).toUtf8()).object());
    }
    if (answer.isEmpty())
        return {};
    return {KelvoTest_TcpServer::whole(answer)};
}

// Locks m_mutex itself, so callers must not hold it. The first match wins when a market lists a
// code twice.
quint16 KelvoTest_MarketCentre::idOf(int market, const QString& code) const
{
    QMutexLocker lock(&m_mutex);
    for (const Merp& merp : m_merps) {
        if (merp.market == market && merp.code == code)
            return merp.id;
    }
    return 0;
}
