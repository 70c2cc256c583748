/*
 * Ties the demonstration servers, accounts, prices and ledger into one centre. The constructor
 * gives the servers their handlers, publishes the web files and seeds the ledger; start() then
 * checks that the servers listen and begins the ticks. A tick steps the prices, hands them to the
 * ledger, and sends the quotes and the accounts whose orders filled to the clients. Requests come
 * in through the answer... methods. Trade answers can also be dropped, swallowed or held back, for
 * which the handler, the setters and the release methods share a queue and its settings under
 * m_answersLock.
 */
#include "KelvoDemo_Centre.h"

#include "GbkCodec.h"
#include "BarPeriods.h"
#include "KelvoDemo_BarClock.h"
#include "KelvoTest_MarketFrames.h"
#include "Md5.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Added to UTC milliseconds, with the sum then read as if it were UTC: 16:00 UTC comes out as
// midnight of the next day. The product, 28,800,000, fits the int it is computed in.
constexpr qint64 kClockAheadMsecs = 8 * 3600 * 1000;
// The version of the HK-stock chart databases: since this date their days
// are the centre's, eight hours ahead of UTC. A client whose cached
// databases carry another date drops them once.
const QDate kHkDataDate(2026, 12, 15);
// What may wait unsent for one client before its next messages are dropped.
constexpr qint64 kBacklogLimit = 2 * 1024 * 1024;
// Bars a history reply holds at most, and time-sharing points (a day's
// minutes).
constexpr int kHistoryCount = 300;
constexpr int kPointCount = 1440;

// Serves both to write the time of a trade login and to parse the EndTime of a history request, so
// a change here alters both.
const QString kServerTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Expects milliseconds already on the centre's clock; formatting them as UTC keeps the machine's
// own time zone out of the text.
QString serverTimeText(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(kServerTimeFormat);
}

// Applied to the six servers as the centre is built, before their handlers are set. The cap keeps
// a client that stops reading from piling up unsent messages for the whole run.
void quiet(KelvoTest_TcpServer& server)
{
    server.setRecording(false);
    server.setBacklogLimit(kBacklogLimit);
}

// Version texts are compared with their dots removed.
QByteArray versionNumber(const QString& version)
{
    // "1.2.3" becomes 123, which publishUpdate can then count up by one. A version without digits
    // or other text left gives "0", so the result is not empty.
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    return digits.isEmpty() ? QByteArray("0") : digits.toLatin1();
}

// The offered package: plain text, no program, big enough for the download
// to show its progress.
QByteArray updatePackage()
{
    const QByteArray line("KelvoAnalyst demonstration update package: plain bytes, not a program.\n");
    QByteArray package;
    // Whole lines are added until the size is reached, so the package is 512 KiB or up to one line
    // longer.
    while (package.size() < 512 * 1024)
        package += line;
    return package;
}

// The users who see demo's private board: demo, and the build's visitor,
// whose id the program sends to the forum when it trades (it logs in to
// the market data as the visitor then).
QList<int> privateBoardUsers(const KelvoDemo_Accounts& accounts, const QString& visitorName)
{
    // The result of find needs no test here, because the accounts object lists demo in its own
    // constructor. The visitor does need one, as a build may name none.
    QList<int> uids{accounts.find(KelvoDemo_Accounts::kDemoUser)->uid};
    if (const KelvoDemo_Accounts::Account* visitor = visitorName.isEmpty() ? nullptr : accounts.find(visitorName))
        uids.append(visitor->uid);
    return uids;
}

} // namespace

// Builds the centre up to the point where start() can run. privateBoardUsers reads m_accounts
// while m_forum is being constructed, and m_messages and m_forum take the address of m_market's
// login server, so the class must declare m_accounts and m_market before the members that use
// them.
KelvoDemo_Centre::KelvoDemo_Centre(const KelvoDemo_Settings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_accounts(settings.visitorName, settings.visitorPassword, settings.md5Login)
    , m_hk(m_prices, m_market)
    , m_ledger(tradeMerchandise())
    , m_market(settings.loginPort, settings.quotePort, settings.chartPort)
    , m_register(settings.registerPort)
    , m_trade(settings.tradePort)
    , m_messages(settings.messageUrls, &m_market.login())
    , m_forum(settings.forumPath, privateBoardUsers(m_accounts, settings.visitorName), &m_market.login())
    , m_web(settings.webPort)
{
    // The market centre has a commodity type of its own, so the code and name of each entry are
    // copied across, market by market.
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        QList<KelvoTest_MarketCentre::Commodity> commodities;
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities)
            commodities.append({commodity.code, commodity.name});
        m_market.addMarket(market.number, market.name, commodities);
    }
    quiet(m_market.login().server());
    quiet(m_register.server());
    quiet(m_market.quotes());
    quiet(m_market.charts());
    quiet(m_trade.server());
    quiet(m_web.server());

    m_market.login().setLoginHandler([this](const QJsonObject& request) { return answerLogin(request); });
    m_market.login().setPasswordChangeHandler(
        [this](const QJsonObject& request) { return answerPasswordChange(request); });
    m_register.setHandler([this](const QJsonObject& request) { return answerRegister(request); });
    m_market.setHistoryHandler([this](const QJsonObject& request) { return answerHistory(request); });
    // Decides whether and when a trade request is answered. True lets the server answer with *para
    // at once; false means that nothing goes out by way of the return value, because the request
    // gets no answer or because its answer goes through m_trade.push, now or later.
    m_trade.setHandler([this](int connection, const KelvoTest_TradeServer::Request& request, QJsonObject* para) {
        // A dropped request stops here, before the ledger sees it. A swallowed one, tested further
        // down, has been carried out by then: the order stands and its answer alone is missing.
        if (dropped(request.bc) || !answerTrade(connection, request, para))
            return false;
        // Taken after dropped(), which takes the same lock itself, and after the ledger's work, so
        // that work is not done under it.
        const QMutexLocker lock(&m_answersLock);
        if (m_swallowed.contains(request.bc))
            return false;
        const bool held = m_held.contains(request.bc);
        // The direct way out is for answers that are not held themselves, on a connection that has
        // had none held so far, or on any connection when queries go first.
        if (!held && (m_queriesFirst || !m_inOrder.contains(connection)))
            return true;
        // Once a connection had an answer held, all its answers go through
        // the server's queue, under the lock, so none overtakes another.
        m_inOrder.insert(connection);
        // Looks for an earlier answer of the same connection still in the queue. If there is one,
        // this answer has to wait after it, even though its own kind is not held.
        bool behind = false;
        for (const HeldAnswer& waiting : qAsConst(m_heldAnswers))
            behind = behind || waiting.connection == connection;
        // Nothing is waiting any more, but answers released earlier may still be on their way
        // through the server's queue, so this one is pushed after them instead of being returned.
        if (!held && !behind) {
            m_trade.push(connection, request.bc, *para);
            return false;
        }
        // -1 means no time of its own: the answer either waits behind another, or is held without
        // limit because m_holdMs is negative and goes when releaseHeldAnswers is called. With
        // m_holdMs at 5000, a held answer is due five seconds from now.
        const qint64 dueAt = !held || m_holdMs < 0 ? -1 : QDateTime::currentMSecsSinceEpoch() + m_holdMs;
        m_heldAnswers.append({connection, request.bc, *para, dueAt, !held});
        // The release timer lives in the centre's thread.
        if (dueAt >= 0)
            QMetaObject::invokeMethod(this, &KelvoDemo_Centre::releaseDueAnswers, Qt::QueuedConnection);
        return false;
    });
    // Goes through the public setters because they take m_answersLock, and the trade handler
    // installed above reads the same fields.
    swallowAnswers(settings.swallowedAnswers);
    holdAnswers(settings.heldAnswers, settings.answerDelaySecs * 1000);
    answerQueriesFirst(settings.queriesFirst);
    for (auto drop = settings.droppedRequests.constBegin(); drop != settings.droppedRequests.constEnd(); ++drop)
        dropRequests(drop.key(), drop.value());
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, &KelvoDemo_Centre::releaseDueAnswers);
    m_web.setHandler([this](const QString& target, KelvoTest_HttpResponder::Response* response) {
        return answerWeb(target, response);
    });
    // The published files name the ports of the web and trade servers, so both servers have to be
    // constructed by now.
    publishWeb();
    if (settings.hkStock) {
        m_market.setHkDataDate(kHkDataDate);
        m_market.setHkStock(&m_web, [this](int id) { return m_hk.snapshot(id); });
    }
    // Runs on the clock in place at construction; a clock given later through setClock does not
    // change what was seeded.
    seedLedger();

    m_timer.setTimerType(Qt::PreciseTimer);
    // At least 10 ms, so an interval of 0 in the settings does not keep the event loop busy with
    // ticks.
    m_timer.setInterval(qMax(10, settings.quoteIntervalMs));
    connect(&m_timer, &QTimer::timeout, this, &KelvoDemo_Centre::tick);
}

qint64 KelvoDemo_Centre::nowMsecs()
{
    return QDateTime::currentMSecsSinceEpoch() + kClockAheadMsecs;
}

// The shifted milliseconds are labelled UTC so that the date and time read from the result are the
// centre's; converting it to local time would shift it again.
QDateTime KelvoDemo_Centre::wallNow()
{
    return QDateTime::fromMSecsSinceEpoch(nowMsecs(), Qt::UTC);
}

// The centre's own code reads the time here rather than from nowMsecs, so that a clock given to
// setClock governs prices, orders and replies together. The holding times of trade answers use the
// system clock instead.
qint64 KelvoDemo_Centre::clockMsecs() const
{
    return m_clock();
}

// Takes a function giving milliseconds on the centre's clock, eight hours ahead included. It must
// be callable: clockMsecs invokes it without a test, and an empty std::function throws. The ticks
// and the request handlers both call it.
void KelvoDemo_Centre::setClock(const std::function<qint64()>& msecs)
{
    m_clock = msecs;
}

// Opens no port itself: it looks at whether the servers already listen, and starts the ticks,
// messages and forum when all of them do. On failure it returns false with m_error, m_takenAdvice
// and m_addressInUse describing the first server in the table that does not listen, and starts
// nothing.
bool KelvoDemo_Centre::start()
{
    // Where the program learns a server's port: from the build's
    // configuration, which names the login, registration and web ports, or
    // from the centre, which announces the others (at login, in the
    // trade-server list).
    enum Source { Configured, Announced };
    // What start() needs to report on one server. `asked` is the port from the settings, shown in
    // the error text, and `option` the switch that moves it.
    struct Role
    {
        const char* name;
        const KelvoTest_TcpServer& server;
        quint16 asked;
        const char* option;
        Source source;
    };
    const Role roles[] = {
        {"login server", m_market.login().server(), m_settings.loginPort, "--login-port", Configured},
        {"registration server", m_register.server(), m_settings.registerPort, "--register-port", Configured},
        {"quote server", m_market.quotes(), m_settings.quotePort, "--quote-port", Announced},
        {"chart-data server", m_market.charts(), m_settings.chartPort, "--chart-port", Announced},
        {"trade server", m_trade.server(), m_settings.tradePort, "--trade-port", Announced},
        {"web server", m_web.server(), m_settings.webPort, "--web-port", Configured},
    };
    for (const Role& role : roles) {
        if (role.server.isListening())
            continue;
        m_addressInUse = role.server.addressInUse();
        m_error = QStringLiteral("the %1 cannot listen on 127.0.0.1:%2: %3")
                      .arg(QLatin1String(role.name))
                      .arg(role.asked)
                      .arg(role.server.errorString());
        const QString move = QStringLiteral("Stop what holds it, or move the %1 with %2 <port>")
                                 .arg(QLatin1String(role.name), QLatin1String(role.option));
        // The advice depends on who tells the program the port. An announced port may change
        // freely, while a configured one has to agree with the program's own configuration, so
        // moving it alone is not enough.
        m_takenAdvice = role.source == Announced
            ? move + QStringLiteral(" (0: any free port); the program learns the port from the centre.")
            : move + QStringLiteral(": the program dials the port its Configs.xml names, so it needs a build "
                                    "whose Configs.xml names the same.");
        return false;
    }
    // Done once by hand, so the ledger and the clients have prices from the start and not one
    // timer interval later.
    tick();
    m_timer.start();
    m_messages.start(m_web.port(), m_settings.messageIntervalMs);
    if (!m_settings.forumPath.isEmpty())
        m_forum.start(m_settings.forumIntervalMs);
    return true;
}

// One step of the market. The ledger gets the new prices in a first pass, before the second pass
// tries orders against any quote, so an account update built here reflects one and the same step
// for every commodity.
void KelvoDemo_Centre::tick()
{
    const QList<KelvoDemo_Market::Quote> quotes = m_prices.step(clockMsecs());
    for (const KelvoDemo_Market::Quote& quote : quotes) {
        if (!quote.words.isEmpty())
            m_ledger.setPrice(quote.code, double(KelvoTest_MarketFrames::floatOf(quote.words.at(0))));
    }
    // In HK-stock mode the tick ends here: trade records go out instead of quote frames, and the
    // ledger's orders are not walked.
    if (m_settings.hkStock) {
        m_market.broadcastHkRecords(4, m_hk.trades(quotes));
        return;
    }
    // The frames of the whole step are joined and sent in a single broadcast.
    QByteArray frames;
    // Accounts with a fill in this step, each listed once, so a client with fills in several
    // commodities gets one update and not several.
    QList<qint32> changed;
    const qint64 now = clockMsecs() / 1000;
    for (const KelvoDemo_Market::Quote& quote : quotes) {
        frames += m_market.quoteFrame(quote.market, quote.code, quote.words);
        // Level 1 of the bids (word 9) and of the offers (word 15).
        const double bid = qRound64(KelvoTest_MarketFrames::floatOf(quote.words[9]) * 100.0) / 100.0;
        // A float does not hold cents exactly: 0.1 is stored as about 0.1000000015. Multiplied by
        // 100 and rounded it is 10, and dividing gives the double nearest to 0.1, which can be
        // compared with an order's price.
        const double ask = qRound64(KelvoTest_MarketFrames::floatOf(quote.words[15]) * 100.0) / 100.0;
        // The ledger tries its orders in this commodity against the best bid and offer and returns
        // the accounts it changed.
        for (qint32 uid : m_ledger.walk(quote.code, bid, ask, now)) {
            if (!changed.contains(uid))
                changed.append(uid);
        }
    }
    // Quotes go out before the account updates, so the price that filled an order is sent ahead of
    // the fill.
    m_market.broadcastQuotes(frames);
    // Orders the walk filled reach their accounts' clients at once.
    for (qint32 uid : changed)
        m_trade.pushToAccount(uid, QStringLiteral("update_user"), m_ledger.userInfo(uid));
}

// Answers a market data login with a list of messages: a refusal is one message holding the code,
// a success is the login reply followed by the server time. The numbers of LoginResult go out as
// they stand, so changing the enum changes what clients receive.
QList<QJsonObject> KelvoDemo_Centre::answerLogin(const QJsonObject& request) const
{
    const QJsonObject para = request.value(QStringLiteral("para")).toObject();
    const QString name = para.value(QStringLiteral("username")).toString();
    const KelvoDemo_Accounts::LoginResult result
        = m_accounts.checkMarketLogin(name, para.value(QStringLiteral("password")).toString());
    // Without a reason the client shows the text of the code.
    if (result != KelvoDemo_Accounts::Accepted)
        return {KelvoTest_LoginServer::loginReply(int(result))};
    QJsonObject servers = m_market.loginPara();
    servers.insert(QStringLiteral("version"), m_settings.version);
    // The login link's clock is the wire's, eight hours ahead of UTC, in
    // either mode.
    const qint64 now = clockMsecs();
    // find cannot return null after Accepted, since accounts are not removed from the list. The
    // time is sent in seconds, hence the division.
    return {KelvoTest_LoginServer::loginReply(0, m_accounts.find(name)->uid, servers),
            KelvoTest_LoginServer::serverTime(now / 1000)};
}

// Handles the two steps of a registration: 202 asks for a check code and gets the checksum to send
// back, 201 registers with both. A number already listed is turned away at the first step.
QByteArray KelvoDemo_Centre::answerRegister(const QJsonObject& request)
{
    const QJsonObject para = request.value(QStringLiteral("para")).toObject();
    const QString phone = para.value(QStringLiteral("phoneNumber")).toString();
    QJsonObject reply;
    switch (request.value(QStringLiteral("cmd")).toInt()) {
    case 202:
        // Every number gets the fixed code; no SMS goes out.
        if (m_accounts.find(phone))
            reply = QJsonObject{{"rst", KelvoDemo_Accounts::KnownNumber}};
        else
            reply = QJsonObject{{"rst", 0}, {"para", QJsonObject{{"checksum", KelvoDemo_Accounts::kChecksum}}}};
        break;
    case 201:
        // registerNumber looks the number up again under its own lock, so of two clients
        // registering the same number at once the second gets KnownNumber.
        reply = QJsonObject{{"rst", m_accounts.registerNumber(phone, para.value(QStringLiteral("password")).toString(),
                                                              para.value(QStringLiteral("captcha")).toString(),
                                                              para.value(QStringLiteral("checksum")).toString())}};
        break;
    // An empty array stands for no answer to a command not handled here.
    default:
        return QByteArray();
    }
    // Qt writes JSON as UTF-8; the text is decoded and encoded again because this link carries
    // GBK.
    return GbkCodec::fromUnicode(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
}

// Passes on the result of changePassword: 0 for done, 3 otherwise. A request without a UID reads
// as 0, which no account has, and so ends in 3.
int KelvoDemo_Centre::answerPasswordChange(const QJsonObject& request)
{
    const QJsonObject para = request.value(QStringLiteral("para")).toObject();
    return m_accounts.changePassword(request.value(QStringLiteral("UID")).toInt(),
                                     para.value(QStringLiteral("oldPassword")).toString(),
                                     para.value(QStringLiteral("newPassword")).toString());
}

// Answers a chart's request for bars. With EndTime it asks for bars before that time, without it
// for the latest. Another command or an unknown period name gets an empty array, while a request
// with a bad end time still gets a series, one without bars.
QByteArray KelvoDemo_Centre::answerHistory(const QJsonObject& request) const
{
    if (m_settings.hkStock)
        return m_hk.answer(request, clockMsecs() / 1000);
    if (request.value(QStringLiteral("cmdCode")).toString() != QLatin1String("7002"))
        return QByteArray();
    const int period = KelvoDemo_BarClock::periodOfName(request.value(QStringLiteral("time")).toString());
    if (period < 0)
        return QByteArray();
    const int market = request.value(QStringLiteral("marketID")).toInt();
    const QString code = request.value(QStringLiteral("mpCode")).toString();
    const qint64 now = clockMsecs() / 1000;

    QList<KelvoTest_MarketFrames::Bar> bars;
    const QString endTime = request.value(QStringLiteral("EndTime")).toString();
    // The client writes the time on the centre's clock.
    QDateTime end = QDateTime::fromString(endTime, kServerTimeFormat);
    // fromString yields local time. setTimeSpec keeps the digits and changes the zone alone, so
    // "1970-01-02 00:00:00" counts as 86400 whatever zone the machine is in.
    end.setTimeSpec(Qt::UTC);
    const bool older = request.contains(QStringLiteral("EndTime"));
    // An end time the centre cannot read gets no bars, so the chart stops
    // asking.
    if (!older || end.isValid()) {
        // 0 tells chartBars that no end time was given.
        const qint64 before = older ? end.toSecsSinceEpoch() : 0;
        // Count is read as text. A missing value, a JSON number or text that is no number gives 0
        // and so falls back to 300, as do negative counts and those above 300.
        int count = request.value(QStringLiteral("Count")).toString().toInt();
        if (count <= 0 || count > kHistoryCount)
            count = kHistoryCount;
        // Time-sharing ignores the count asked for and allows a point for each minute of the day.
        if (period == BarPeriod::TimeSharing)
            count = kPointCount;
        bars = m_prices.chartBars(market, code, period, now, before, count);
    }
    return KelvoTest_MarketCentre::seriesFrames(quint32(market), GbkCodec::fromUnicode(code), quint16(period), bars,
                                                period == BarPeriod::TimeSharing);
}

// Builds the sample account that demo and newly applied demo accounts start with. The times and
// prices come from one reading of the clock, so the positions fit the price paths at that moment.
KelvoDemo_Ledger::Account KelvoDemo_Centre::seededAccount() const
{
    QHash<QString, qint32> commodities;
    for (const QJsonValue& merchandise : tradeMerchandise()) {
        const QJsonObject entry = merchandise.toObject();
        // Positions have to carry the commodity ids that the trade login announces, so the ids are
        // looked up in the same merchandise list.
        commodities.insert(entry.value(QStringLiteral("mpcode")).toString(), entry.value(QStringLiteral("mpid")).toInt());
    }
    const qint64 now = clockMsecs() / 1000;
    return KelvoDemo_Ledger::demoAccount(
        now, [this, now](const QString& code) { return m_prices.pathPrice(code, now); },
        [&commodities](const QString& code) { return commodities.value(code); });
}

void KelvoDemo_Centre::seedLedger()
{
    // Until the first quotes the prices are those of the paths.
    const qint64 now = clockMsecs() / 1000;
    for (const QJsonValue& merchandise : tradeMerchandise()) {
        const QString code = merchandise.toObject().value(QStringLiteral("mpcode")).toString();
        m_ledger.setPrice(code, m_prices.pathPrice(code, now));
    }
    // user() is the first account listed, which is demo.
    m_ledger.setAccount(m_accounts.user().uid, seededAccount());
    // The simulation user starts with funds alone.
    if (const KelvoDemo_Accounts::Account* simulation = m_accounts.find(KelvoDemo_Accounts::kSimulationUser)) {
        KelvoDemo_Ledger::Account funds;
        funds.balance = 1000000.0;
        m_ledger.setAccount(simulation->uid, funds);
    }
}

// Lists the commodities of all markets as the trade login sends them. The list is built anew on
// each call, and the ledger, the login and the product details rely on its ids agreeing, so the
// order of KelvoDemo_Market::markets() must not change during a run.
QJsonArray KelvoDemo_Centre::tradeMerchandise()
{
    QJsonArray merchandise;
    int id = 0;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities) {
            // The id counts on across markets: if the first has three commodities they get 1 to 3,
            // and the next market begins at 4.
            merchandise.append(QJsonObject{{"mpid", ++id},
                                           {"mpcode", commodity.code},
                                           {"mpname", commodity.name},
                                           {"mpmart", market.number},
                                           {"mpamount", 1},
                                           {"mpprecision", 2},
                                           {"mppicstep", 0.01},
                                           {"ucglmcale", 100},
                                           {"ucglmargin", 10},
                                           {"ucgldccalebuy", 1000},
                                           {"ucgldealcostbuy", 0.5},
                                           {"ucgldccalesell", 1000},
                                           {"ucgldealcostsell", 0.5},
                                           {"mpxchange", 1},
                                           {"span", 0.05}});
        }
    }
    return merchandise;
}

// Makes up one detail record for each commodity by cycling through the short tables with the index
// modulo 3, so the arrays have to keep three entries each. answerProductPage finds a record by its
// SMid, and publishWeb serves a picture at its SMImg path.
QJsonArray KelvoDemo_Centre::merchandiseDetails()
{
    // Processors, the three fee kinds in turn, packing and quality.
    const QString processors[] = {QStringLiteral("凯沃精炼厂"), QStringLiteral("华东加工中心"),
                                  QStringLiteral("北方仓储加工")};
    const int kinds[] = {0, 100, 1000};
    const double costs[] = {20, 1.5, 2};
    const QString packs[] = {QStringLiteral("木箱"), QStringLiteral("铁桶"), QStringLiteral("编织袋")};
    const QString qualities[] = {QStringLiteral("一级"), QStringLiteral("99.99%"), QStringLiteral("优等品")};
    QJsonArray details;
    int i = 0;
    for (const QJsonValue& merchandise : tradeMerchandise()) {
        const QJsonObject entry = merchandise.toObject();
        // The three fee pairs are taken one place apart, so a product shows all three kinds: for i
        // = 1, SMCale is 100 with cost 1.5, SACale 1000 with cost 2, and SPCale 0 with cost 20.
        // Kind and cost must use the same index to stay paired.
        const int kind = kinds[i % 3];
        const double cost = costs[i % 3];
        const QString code = entry.value("mpcode").toString();
        details.append(QJsonObject{{"SMid", entry.value("mpid")},
                                   {"SMMUid", 100 + i % 3},
                                   {"MUName", processors[i % 3]},
                                   {"SMMcode", code},
                                   {"SMName", entry.value("mpname").toString() + QStringLiteral("标准品")},
                                   {"SMCale", kind},
                                   {"SMCost", cost},
                                   {"SMImg", QStringLiteral("/merp/%1.png").arg(code)},
                                   {"SMDescription", QStringLiteral("演示中心的%1，每日结算，到期自动交货。")
                                                         .arg(entry.value("mpname").toString())},
                                   {"SAAddr", QStringLiteral("上海交割库")},
                                   {"SACale", kinds[(i + 1) % 3]},
                                   {"SACost", costs[(i + 1) % 3]},
                                   {"SDDays", 30},
                                   {"SDCale", 0},
                                   {"SDCost", 5},
                                   {"SPPack", packs[i % 3]},
                                   {"SPCale", kinds[(i + 2) % 3]},
                                   {"SPCost", costs[(i + 2) % 3]},
                                   {"SQQuality", qualities[i % 3]},
                                   {"SQCale", 0},
                                   {"SQCost", 0}});
        ++i;
    }
    return details;
}

QJsonArray KelvoDemo_Centre::tradeMarkets() const
{
    QJsonArray markets;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets())
        markets.append(QJsonObject{{"mtid", market.number}, {"mtname", market.name}, {"mttype", 0}});
    return markets;
}

// The four requests that act on the ledger. droppableRequests adds load_userinfo, which reads it.
// The setters below do not check their argument against either list and take other kinds too.
QStringList KelvoDemo_Centre::answeredRequests()
{
    return {QStringLiteral("add_order"), QStringLiteral("del_order"), QStringLiteral("update_position"),
            QStringLiteral("delivery")};
}

QStringList KelvoDemo_Centre::droppableRequests()
{
    return answeredRequests() << QStringLiteral("load_userinfo");
}

// Replaces the whole list. Answers already waiting in the queue are not affected, since the kind
// is looked up when an answer is made.
void KelvoDemo_Centre::swallowAnswers(const QStringList& kinds)
{
    const QMutexLocker lock(&m_answersLock);
    m_swallowed = kinds;
}

// A negative delay holds answers until releaseHeldAnswers is called. The due time is fixed when an
// answer enters the queue, so a new delay applies to later answers and not to those waiting.
void KelvoDemo_Centre::holdAnswers(const QStringList& kinds, int delayMs)
{
    const QMutexLocker lock(&m_answersLock);
    m_held = kinds;
    m_holdMs = delayMs;
}

// With true, an answer whose kind is not held goes out at once, even while an earlier one of its
// connection is waiting. With false, a connection's answers keep their order.
void KelvoDemo_Centre::answerQueriesFirst(bool queriesFirst)
{
    const QMutexLocker lock(&m_answersLock);
    m_queriesFirst = queriesFirst;
}

int KelvoDemo_Centre::heldAnswerCount() const
{
    const QMutexLocker lock(&m_answersLock);
    int held = 0;
    // Answers queued merely to keep their connection's order are left out of the count.
    for (const HeldAnswer& waiting : qAsConst(m_heldAnswers))
        held += waiting.behind ? 0 : 1;
    return held;
}

void KelvoDemo_Centre::dropRequests(const QString& kind, int count)
{
    const QMutexLocker lock(&m_answersLock);
    // Sets the number still to drop and does not add to it; a negative count becomes 0, which ends
    // the dropping.
    m_drops.insert(kind, qMax(0, count));
}

int KelvoDemo_Centre::droppedRequestCount() const
{
    const QMutexLocker lock(&m_answersLock);
    return m_droppedCount;
}

// Uses up one drop for this kind if one is left. After dropRequests("add_order", 2) the first two
// such requests return true and the third is handled as usual.
bool KelvoDemo_Centre::dropped(const QString& bc)
{
    const QMutexLocker lock(&m_answersLock);
    const auto left = m_drops.find(bc);
    if (left == m_drops.end() || *left <= 0)
        return false;
    --*left;
    ++m_droppedCount;
    return true;
}

// Sends the whole queue whatever the due times, including answers held without limit. The result
// counts those that were held themselves and whose connection was still open.
int KelvoDemo_Centre::releaseHeldAnswers()
{
    return releaseWhile([](qint64) { return true; });
}

// Runs in the centre's thread, called by the release timer and by a queued call when an answer
// with a due time is added. It sends what is due and then sets the timer for the next.
void KelvoDemo_Centre::releaseDueAnswers()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    releaseWhile([now](qint64 dueAt) { return dueAt >= 0 && dueAt <= now; });
    const QMutexLocker lock(&m_answersLock);
    // The earliest due time among the answers still waiting; -1 when none of them has one, in
    // which case the timer is not started.
    qint64 next = -1;
    for (const HeldAnswer& held : qAsConst(m_heldAnswers)) {
        if (held.dueAt >= 0 && (next < 0 || held.dueAt < next))
            next = held.dueAt;
    }
    // An overdue time gives 0. The cap of one day keeps the difference within the int the timer
    // takes; a timer that fires before the answer is due simply leads to another calculation here.
    if (next >= 0)
        m_releaseTimer.start(int(qBound<qint64>(0, next - now, 24 * 3600 * 1000)));
}

// Sends from the front of the queue and stops at the first answer that is held and not yet due, so
// nothing passes it. With a held answer that is due, one behind it and a held one not due, two are
// sent and 1 is returned, because those behind are not counted.
int KelvoDemo_Centre::releaseWhile(const std::function<bool(qint64 dueAt)>& due)
{
    int sent = 0;
    // Queued to the server's thread under the lock, in the order of the
    // connection's answers.
    const QMutexLocker lock(&m_answersLock);
    // Those before the first have gone: one behind them is due.
    while (!m_heldAnswers.isEmpty() && (m_heldAnswers.first().behind || due(m_heldAnswers.first().dueAt))) {
        const HeldAnswer held = m_heldAnswers.takeFirst();
        // An answer whose connection has closed in the meantime is taken off the queue and
        // discarded.
        if (m_trade.server().isOpen(held.connection)) {
            m_trade.push(held.connection, held.bc, held.para);
            sent += held.behind ? 0 : 1;
        }
    }
    return sent;
}

// Fills *para with the answer to a trade request and returns whether there is one. Login, orders
// and listings are dealt with here; the other requests need an account bound to the connection and
// go on to answerLedger.
bool KelvoDemo_Centre::answerTrade(int connection, const KelvoTest_TradeServer::Request& request, QJsonObject* para)
{
    if (request.bc == QLatin1String("login")) {
        const QString name = request.para.value(QStringLiteral("loginname")).toString();
        const QString password = request.para.value(QStringLiteral("loginpwd")).toString();
        const QString now = serverTimeText(clockMsecs());
        // The connection acts for the account logged in on it alone.
        m_trade.bindAccount(connection, -1);
        // The connection's account has been cleared just before, so a failed second login leaves
        // it with none and not with the earlier account.
        switch (m_accounts.checkTradeLogin(name, password)) {
        case KelvoDemo_Accounts::Accepted: {
            const KelvoDemo_Accounts::Account* user = m_accounts.find(name);
            // From here on accountOf gives this uid for the connection, which is what the ledger
            // requests are checked against.
            m_trade.bindAccount(connection, user->uid);
            // Holder, card, account state, order delay.
            *para = KelvoTest_TradeServer::loginAccepted(
                user->uid, user->holder + QStringLiteral(",622202000000%1,0,0").arg(user->uid), tradeMerchandise(),
                tradeMarkets(), now);
            return true;
        }
        case KelvoDemo_Accounts::UnknownUser:
            *para = KelvoTest_TradeServer::loginRefused(QStringLiteral("用户不存在"));
            break;
        case KelvoDemo_Accounts::WrongPassword:
            *para = KelvoTest_TradeServer::loginRefused(QStringLiteral("密码错误"));
            break;
        }
        // For the two refusals; an accepted login has passed the time to loginAccepted and
        // returned.
        para->insert(QStringLiteral("time"), now);
        return true;
    }
    // Goes ahead of the login test below because answerOrder makes that test itself and replies
    // WrongUser, where the other requests get no answer.
    if (request.bc == QLatin1String("add_order"))
        return answerOrder(connection, request.para, para);
    if (request.bc == QLatin1String("select_dorder_buy") || request.bc == QLatin1String("select_dorder_sell")) {
        *para = m_ledger.listings(request.para.value(QStringLiteral("mcode")).toString(),
                                  request.bc == QLatin1String("select_dorder_buy"));
        return true;
    }
    // Nothing else is answered before a trade login on the connection.
    const qint64 uid = m_trade.accountOf(connection);
    // Stops a connection without a login, and also an account that may log in but has no entry in
    // the ledger.
    if (uid < 0 || !m_ledger.contains(qint32(uid)))
        return false;
    return answerLedger(qint32(uid), request, para);
}

// Carries out the requests that need a ledger account, for the uid bound to the connection. Where
// a request names a user, it has to be that uid. The value is read through a variant, so a number
// and its text form both count.
bool KelvoDemo_Centre::answerLedger(qint32 uid, const KelvoTest_TradeServer::Request& request, QJsonObject* para)
{
    const QJsonObject& in = request.para;
    // update_position names no user: it is the connection's.
    const bool ownUser = in.value(QStringLiteral("user")).toVariant().toLongLong() == uid;
    // Another user's data is refused by silence, while del_order and delivery reply with a failure
    // code.
    if (request.bc == QLatin1String("load_userinfo")) {
        if (!ownUser)
            return false;
        *para = m_ledger.userInfo(uid);
        return true;
    }
    if (request.bc == QLatin1String("del_order")) {
        const double id = in.value(QStringLiteral("orderid")).toDouble();
        // The range is tested before the cast, since converting a double outside quint32 is
        // undefined; 4294967295 is the largest value that fits. An id outside it, or another
        // user's request, gives 12 without asking the ledger. The order id is echoed for result 1
        // and is 0 otherwise.
        const int result = ownUser && id >= 0 && id <= 4294967295.0 ? m_ledger.cancelOrder(uid, quint32(id)) : 12;
        *para = QJsonObject{{"user", uid}, {"result", result}, {"orderid", result == 1 ? id : 0}};
        return true;
    }
    if (request.bc == QLatin1String("update_position")) {
        // Missing fields read as 0, so they reach the ledger as zeros and are judged there.
        const int result = m_ledger.changeStopLoss(uid, in.value(QStringLiteral("posid")).toInt(),
                                                   in.value(QStringLiteral("loss")).toDouble(),
                                                   in.value(QStringLiteral("profit")).toDouble());
        *para = QJsonObject{{"user", uid}, {"result", result}};
        return true;
    }
    if (request.bc == QLatin1String("delivery")) {
        // A request naming another user gets 2 and does not reach the ledger. The client's own
        // clidoid is sent back either way, so it can match the reply to its request.
        const int result = !ownUser ? 2
                                    : m_ledger.deliver(uid, in.value(QStringLiteral("posid")).toInt(),
                                                       in.value(QStringLiteral("mmcode")).toString(),
                                                       in.value(QStringLiteral("Isbuy")).toInt() == 1,
                                                       in.value(QStringLiteral("address")).toInt(),
                                                       in.value(QStringLiteral("number")).toInt());
        *para = QJsonObject{{"user", uid}, {"result", result}, {"clidoid", in.value(QStringLiteral("clidoid"))}};
        return true;
    }
    return false;
}

// Opens or closes a position for the account logged in on the connection. Unlike answerLedger it
// takes `user` as a JSON number alone; its text form leads to WrongUser.
bool KelvoDemo_Centre::answerOrder(int connection, const QJsonObject& request, QJsonObject* para)
{
    const qint64 uid = m_trade.accountOf(connection);
    const QJsonValue user = request.value(QStringLiteral("user"));
    int result = KelvoDemo_Ledger::WrongUser;
    // Before a trade login, or for another account, nothing is done.
    if (uid >= 0 && user.isDouble() && qint64(user.toDouble()) == uid) {
        // 1 closes a position and 0 opens an order; a request without the field reads as 0. Other
        // values get no answer at all.
        const int adverse = request.value(QStringLiteral("doadverse")).toInt();
        if (adverse == 1) {
            // Closing orders fill at once at the closing side's best price.
            result = m_ledger.closePosition(
                qint32(uid), request.value(QStringLiteral("posid")).toInt(),
                request.value(QStringLiteral("number")).toDouble(), request.value(QStringLiteral("address")).toInt(),
                [this](const QString& code, bool bid) { return m_prices.bestPrice(code, bid); });
        } else if (adverse != 0) {
            return false;
        } else {
            result = m_ledger.openOrder(qint32(uid), request, clockMsecs() / 1000);
        }
    }
    *para = QJsonObject{{"user", user},
                        {"result", result},
                        {"clidoid", request.value(QStringLiteral("clidoid"))}};
    return true;
}

// Publishes the file the program reads to learn of updates, and the package it offers. The offered
// version is the build's own number plus one: own version "1.2.3" is 123, so 124 is offered.
void KelvoDemo_Centre::publishUpdate()
{
    using Responder = KelvoTest_HttpResponder;
    const QByteArray own = versionNumber(m_settings.version);
    if (m_settings.update == KelvoDemo_Settings::UpdateNone) {
        // The build's own version: neither forced nor offered an update.
        m_web.setResponse(m_settings.updatePath,
                          Responder::ok("[update]\r\nversion=" + own + "\r\nminversion=0\r\n"));
        return;
    }
    const QByteArray next = QByteArray::number(own.toLongLong() + 1);
    // A forced update sets the minimum to the offered version, which puts the running build below
    // it. An optional one leaves the minimum at 0.
    const QByteArray minimum = m_settings.update == KelvoDemo_Settings::UpdateForced ? next : QByteArray("0");
    const QString packagePath = QStringLiteral("/update/KelvoAnalystSetup.bin");
    const QByteArray package = updatePackage();
    m_web.setResponse(packagePath, Responder::ok(package));
    // The first arg call fills %1, in both of its places, and %2 in one pass; the next fills the
    // lowest marker left, %3, and the last one %4 and %5. The order of the calls therefore has to
    // follow the numbers.
    const QString description
        = QStringLiteral("[update]\r\nversion=%1\r\nminversion=%2\r\nhost=127.0.0.1\r\nport=%3\r\n"
                         "filename=%4\r\nmd5=%5\r\nreleasenote=演示版本 %1: 行情更快，图表更清楚。\r\n")
              .arg(QString::fromLatin1(next), QString::fromLatin1(minimum))
              .arg(m_web.port())
              .arg(packagePath,
                   md5HexLower(package));
    // Encoded as GBK because the release note holds Chinese text. The branch without an update is
    // plain ASCII and needs no conversion.
    m_web.setResponse(m_settings.updatePath, Responder::ok(GbkCodec::fromUnicode(description)));
}

// Publishes the fixed web files, each group only if the settings give its path. The contents are
// made once, when the centre is built, so the ports and versions in them are those of that moment.
void KelvoDemo_Centre::publishWeb()
{
    using Responder = KelvoTest_HttpResponder;
    if (!m_settings.updatePath.isEmpty())
        publishUpdate();
    // Picture and digest are published together or not at all, and the digest is taken from the
    // very bytes served, so the two agree.
    if (!m_settings.advPath.isEmpty() && !m_settings.advMd5Path.isEmpty()) {
        QFile image(QStringLiteral(":/democentre/adv.png"));
        if (image.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = image.readAll();
            m_web.setResponse(m_settings.advPath, Responder::ok(bytes));
            m_web.setResponse(m_settings.advMd5Path,
                              Responder::ok(md5HexLower(bytes).toLatin1()));
        }
    }
    if (!m_settings.serverListVersionPath.isEmpty()) {
        // A list names its trade server's port in its version, so a client
        // holding the list of a centre on another port fetches it again.
        const QString version = QStringLiteral("1.0.0.%1").arg(m_trade.port());
        const QString versionFile
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config><ConfigVersion>%1</ConfigVersion>"
                             "<ConfigUrl>%2</ConfigUrl></Config>\n")
                  .arg(version, m_web.url(m_settings.serverListPath()));
        m_web.setResponse(m_settings.serverListVersionPath, Responder::ok(versionFile.toUtf8()));
        const QString server = QStringLiteral("<Actual><Ip>127.0.0.1</Ip><Port>%1</Port><AcName>%2</AcName></Actual>");
        const QString port = QString::number(m_trade.port());
        // The three entries differ in name alone and lead to the same trade server.
        const QString list = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>%1<ActualList>%2%3"
                                            "</ActualList><version>%4</version></Config>\n")
                                 .arg(server.arg(port, QStringLiteral("请选择服务器")),
                                      server.arg(port, QStringLiteral("演示交易服务器")),
                                      server.arg(port, QStringLiteral("演示模拟服务器")), version);
        m_web.setResponse(m_settings.serverListPath(), Responder::ok(list.toUtf8()));
    }
    if (!m_settings.merpPropertyPath.isEmpty()) {
        // Each variety's picture is served beside the details.
        QFile picture(QStringLiteral(":/democentre/merp.png"));
        // If the picture cannot be read, the paths are still published, with an empty body.
        const QByteArray pictureBytes = picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
        const QJsonArray details = merchandiseDetails();
        for (const QJsonValue& detail : details)
            m_web.setResponse(detail.toObject().value(QStringLiteral("SMImg")).toString(), Responder::ok(pictureBytes));
        m_web.setResponse(m_settings.merpPropertyPath,
                          Responder::ok(QJsonDocument(QJsonObject{{"mer", details}}).toJson(QJsonDocument::Compact)));
    }
}

// Offers a request to the page handlers one after another; the first that returns true has filled
// *response and the rest are not asked. The account holder's name is looked up last, by a plain
// prefix test.
bool KelvoDemo_Centre::answerWeb(const QString& target, KelvoTest_HttpResponder::Response* response)
{
    if (answerWebPage(target, response) || answerAgreement(target, response) || m_messages.answer(target, response)
        || (!m_settings.forumPath.isEmpty() && m_forum.answer(target, response)))
        return true;
    if (answerDemoAccount(target, response) || answerProductPage(target, response)
        || answerListerPage(target, response))
        return true;
    if (m_settings.hkStock && m_hk.database(target, clockMsecs() / 1000, response))
        return true;
    // The holder's name of a trade account: ...?Username=<name>.
    const QString prefix = m_settings.userNamePath + QStringLiteral("?Username=");
    // With no path set the prefix would be the bare query, so the empty path is ruled out first.
    // Username has to be the first parameter, and what follows it to the end of the target is
    // taken as the name.
    if (m_settings.userNamePath.isEmpty() || !target.startsWith(prefix))
        return false;
    const QString name = QUrl::fromPercentEncoding(target.mid(prefix.size()).toLatin1());
    const KelvoDemo_Accounts::Account* user = m_accounts.find(name);
    // findUser gives null for the visitor, so its holder's name is not served.
    if (!user || !m_accounts.findUser(user->uid))
        return false;
    *response = KelvoTest_HttpResponder::ok(user->holder.toUtf8());
    return true;
}

// Shows the order particulars from the query as a contract page. Rows appear in the order of the
// key list, and a key missing from the query gets no row.
bool KelvoDemo_Centre::answerAgreement(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    // The host is there so that QUrl can split the target into path and query; no connection is
    // made to it.
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    if (m_settings.agreementPath.isEmpty() || url.path() != m_settings.agreementPath)
        return false;
    const QUrlQuery query(url);
    QString rows;
    for (const char* key : {"id", "u", "n", "t", "lu", "p"}) {
        const QString name = QString::fromLatin1(key);
        // The value comes from the request, so it is escaped before it goes into the page. The
        // two-argument arg fills both markers in one pass, which keeps a "%1" inside the value
        // from being replaced.
        if (query.hasQueryItem(name))
            rows += QStringLiteral("<tr><th>%1</th><td id=\"%1\">%2</td></tr>")
                        .arg(name, query.queryItemValue(name, QUrl::FullyDecoded).toHtmlEscaped());
    }
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>电子合同</title></head>"
                                        "<body><h1>演示中心电子合同</h1><p>买卖双方按以下订单订立合同。</p>"
                                        "<table>%1</table></body></html>")
                             .arg(rows);
    *response = KelvoTest_HttpResponder::ok(page.toUtf8());
    return true;
}

// Serves a simple page for the configured paths and, when both logname and pwd are given, says
// whether the web token is right. With either of them missing, the verdict stays empty and the
// page shows no such line.
bool KelvoDemo_Centre::answerWebPage(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    const QString path = url.path();
    if (!m_settings.webPagePaths.contains(path))
        return false;
    const QUrlQuery query(url);
    QString verdict;
    if (query.hasQueryItem(QStringLiteral("logname")) && query.hasQueryItem(QStringLiteral("pwd"))) {
        const QString name = query.queryItemValue(QStringLiteral("logname"), QUrl::FullyDecoded);
        const QString token = query.queryItemValue(QStringLiteral("pwd"), QUrl::FullyDecoded);
        verdict = m_accounts.checkWebToken(name, token)
            ? QStringLiteral("<p id=\"token\">accepted: signed in as %1</p>").arg(name.toHtmlEscaped())
            : QStringLiteral("<p id=\"token\">refused: the login token is not valid</p>");
    }
    // The title is the last part of the path: "/a/help.html" gives "help.html".
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body><h1>%1</h1><p>The demonstration centre's page.</p>%2</body></html>")
                             .arg(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toHtmlEscaped(), verdict);
    *response = KelvoTest_HttpResponder::ok(page.toUtf8());
    return true;
}

// Serves the two demo-account requests, told apart by `flag`: 17 applies for an account, 23
// changes a password. Another flag returns false, which leaves the target to the handlers after
// this one.
bool KelvoDemo_Centre::answerDemoAccount(const QString& target, KelvoTest_HttpResponder::Response* response)
{
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    const QString path = url.path();
    // A path that is not configured is empty and would match a target without a path, so the empty
    // path is refused first.
    if (path.isEmpty() || (path != m_settings.demoAccountPaths[0] && path != m_settings.demoAccountPaths[1]))
        return false;
    const QUrlQuery query(url);
    const auto value = [&query](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    const QString flag = value("flag");
    QJsonObject reply;
    if (flag == QLatin1String("17")) {
        // Every particular is needed; the applicant's name holds the account.
        bool complete = true;
        for (const char* key : {"subf", "uname", "umoblie", "certype", "cerid", "usex", "pstcd", "uemail", "fax",
                                "uaddr"})
            complete = complete && !value(key).isEmpty();
        // An incomplete application is answered with a text in place of the name and an empty
        // password; no account is made.
        if (!complete) {
            reply = QJsonObject{{"logname", QStringLiteral("未分配")}, {"logpwd", QString()}};
        } else {
            const KelvoDemo_Accounts::Account account = m_accounts.applyForDemoAccount(value("uname"));
            // Done before the reply goes out, so the applicant finds funds and positions in the
            // ledger at the first trade login.
            m_ledger.setAccount(account.uid, seededAccount());
            reply = QJsonObject{{"logname", account.name}, {"logpwd", account.password}};
        }
    } else if (flag == QLatin1String("23")) {
        const char result = m_accounts.changeDemoPassword(value("logname"), value("oldpwd"), value("newpwd"));
        // The result letter travels as a one-character string, such as "T".
        reply = QJsonObject{{"result", QString(QLatin1Char(result))}};
    } else {
        return false;
    }
    *response = KelvoTest_HttpResponder::ok(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    return true;
}

// Shows a page about the lister named in the query. The name is trimmed and escaped before use; a
// blank one gives 404, and the method still returns true because the request is settled.
bool KelvoDemo_Centre::answerListerPage(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    if (m_settings.listerPagePath.isEmpty() || url.path() != m_settings.listerPagePath)
        return false;
    const QString name
        = QUrlQuery(url).queryItemValue(QStringLiteral("logname"), QUrl::FullyDecoded).trimmed().toHtmlEscaped();
    if (name.isEmpty()) {
        *response = KelvoTest_HttpResponder::status(404);
        return true;
    }
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body><h1>挂牌用户 %1</h1><p>演示中心的挂牌由系统账户给出，"
                                        "每个商品每边三笔，随行情更新。</p></body></html>")
                             .arg(name);
    *response = KelvoTest_HttpResponder::ok(page.toUtf8());
    return true;
}

// Shows the details of one product. A productId that is missing or no number reads as 0, and since
// the ids start at 1 it matches nothing and ends in 404.
bool KelvoDemo_Centre::answerProductPage(const QString& target, KelvoTest_HttpResponder::Response* response) const
{
    const QUrl url(QStringLiteral("http://127.0.0.1") + target);
    if (m_settings.productPagePath.isEmpty() || url.path() != m_settings.productPagePath)
        return false;
    const int id = QUrlQuery(url).queryItemValue(QStringLiteral("productId")).toInt();
    for (const QJsonValue& value : merchandiseDetails()) {
        const QJsonObject detail = value.toObject();
        if (detail.value(QStringLiteral("SMid")).toInt() != id)
            continue;
        // The details mix numbers and strings. Going through a variant turns SDDays, the number
        // 30, into "30", where toString on the JSON value would give an empty text.
        const auto text = [&detail](const char* key) {
            return detail.value(QLatin1String(key)).toVariant().toString().toHtmlEscaped();
        };
        const QString page = QStringLiteral(
                                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                                 "<h1>%1</h1><p>商品码 %2 · 加工商 %3</p><p>包装 %4 · 成色 %5 · 交割天数 %6</p>"
                                 "<p>%7</p></body></html>")
                                 .arg(text("SMName"), text("SMMcode"), text("MUName"), text("SPPack"),
                                      text("SQQuality"), text("SDDays"), text("SMDescription"));
        *response = KelvoTest_HttpResponder::ok(page.toUtf8());
        return true;
    }
    *response = KelvoTest_HttpResponder::status(404);
    return true;
}
