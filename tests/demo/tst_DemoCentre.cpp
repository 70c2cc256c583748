/*
 * Starts a demonstration centre for each test row and drives it from outside, through the client's
 * login link, data manager and trade plug-in, through plain HTTP requests and through raw sockets.
 * initTestCase() fills m_settings once, init() starts a new centre from it, and cleanup() takes
 * the link and the centre down again, so accounts, orders and messages changed by one row are not
 * seen by the next. Most market tests go through login(), whose result carries the uid, the ports
 * and the markets that the later steps need. Answers arrive asynchronously, so the tests wait with
 * a time limit before they compare.
 */
#include "BarPeriods.h"
#include "DataManagerFixture.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoDemo_BarClock.h"
#include "GbkCodec.h"
#include "KelvoDemo_Centre.h"
#include "KelvoMessageListReply.h"
#include "KelvoTest_SignalWaiter.h"
#include "DemoSettings.h"
#include "KelvoTest_WaitFor.h"
#include "QPeltClient_LoadUserInfoRequest.h"
#include "TradeCalculations.h"
#include "Tovi_TcpRequest.h"
#include "TradeSessionFixture.h"
#include "tMerp.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtEndian>

// The demonstration centre in process on free loopback ports, serving the
// build's own configuration, met by the program's own login link, data
// manager and trading plug-in.
class tst_DemoCentre : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase() once, then for each test its data function, and init() and
    // cleanup() around each row. A data function can therefore read m_settings, but must not touch
    // m_centre, which does not exist at that moment.
    void initTestCase();
    void init();
    void cleanup();
    void settingsOfTheBuild();
    void marketLogin_data();
    void marketLogin();
    void quotesFlowToTheDataManager();
    void historiesOfEachPeriod_data();
    void historiesOfEachPeriod();
    void tradeLoginThroughThePlugin_data();
    void tradeLoginThroughThePlugin();
    void ledgerAnswersTheLoggedInAccount();
    void webServesTheBuild_data();
    void webServesTheBuild();
    void badInputLeavesItServing();
    void messagesServedAndPushed();
    void privateBoardForTheIdTheProgramSends_data();
    void privateBoardForTheIdTheProgramSends();
    void registrationThenPasswordChange();
    void advertisementMatchesItsDigest();
    void updateOffers_data();
    void updateOffers();

private:
    using LoginResult = QSharedPointer<KelvoAnalyst_JsonParserLogin>;
    LoginResult login(DataManagerFixture& f, const QString& user, const QString& password);
    // The account the plug-in loaded: demo's seed, or funds alone.
    static void checkLedger(bool demo);

    KelvoDemo_Settings m_settings;
    // Declared before m_link, so that the link is destroyed first if the members go down with the
    // object, the same order as in cleanup().
    std::unique_ptr<KelvoDemo_Centre> m_centre;
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_link;
};

namespace {

constexpr qint64 kClockAheadSecs = 8 * 3600;

// Converts a bar's time to the centre's clock, which runs eight hours ahead of the Unix epoch
// count: 1970-01-01 00:00 UTC becomes 28800. The results can be compared with
// KelvoDemo_Centre::nowMsecs() / 1000 and with the values of KelvoDemo_BarClock.
qint64 clockSecs(const QDateTime& local)
{
    return local.toSecsSinceEpoch() + kClockAheadSecs;
}

// The start of the bar after the one starting at `start`, on the client's
// calendar (the machine's time zone, daylight saving included).
QDateTime nextBar(int period, const QDateTime& start)
{
    // Indexed by the periods 0 to 5, so period 3 steps 60 * 30 = 1800 seconds. TimeSharing is
    // handled before the table is used, whatever its number is.
    const int minutes[] = {1, 5, 15, 30, 60, 240};
    if (period == BarPeriod::TimeSharing)
        return start.addSecs(60);
    if (period < 6)
        return start.addSecs(60 * minutes[period]);
    // Days, weeks and months step by calendar and not by seconds: on a day of 23 or 25 hours
    // addDays(1) still reaches the same time of the next day, where adding 86400 seconds would
    // miss it.
    if (period == 6)
        return start.addDays(1);
    return period == 7 ? start.addDays(7) : start.addMonths(1);
}

struct Fetched
{
    // Stays 0 when no HTTP status was received, so a failed connection shows up as a mismatch with
    // the expected 200 or 404.
    int status = 0;
    QByteArray body;
};

Fetched fetch(const QString& url)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
    // The wait runs the event loop, without which the network manager makes no progress. Its
    // result is dropped on purpose: after a timeout the caller finds out from the status and the
    // body.
    static_cast<void>(QTest::qWaitFor([&] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    // The reply belongs to the manager as its child; deleting it here, before the manager goes out
    // of scope, avoids a second deletion.
    delete reply;
    return fetched;
}

// Reads what the server sends until it has `bytes` or the time is up.
QByteArray readAtLeast(QTcpSocket& socket, int bytes, int timeoutMs = 3000)
{
    QByteArray data;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            // Pieces are collected over several polls, since TCP may split a reply anywhere. The
            // result can be longer than asked for, or shorter when the time runs out, so callers
            // check its size or content. Asking for one byte with a short limit serves as a test
            // for silence.
            data += socket.readAll();
            return data.size() >= bytes;
        },
        timeoutMs));
    return data;
}

// The trade configuration of the centre for the plug-in made in its scope,
// the trade-server list coming from the centre only; the trade data is
// cleared before and after.
class CentreTrade
{
public:
    // Must be created before the KelvoTradeSystem and outlive it. The tests make the plug-in in an
    // inner block for that reason, so it is gone before the trade data is cleared.
    explicit CentreTrade(const KelvoDemo_Centre& centre)
        : m_config(centre.tradePort(), centre.web(), options())
    {
        TradeSessionFixture::clearTradeData();
        // An empty function takes the place of the host's quit action while the plug-in runs under
        // test; the destructor takes it out again.
        setTradeHostQuit([] {});
    }
    ~CentreTrade()
    {
        // Runs before m_config is destroyed, so the trade data is cleared while the configuration
        // is still in place.
        setTradeHostQuit({});
        TradeSessionFixture::clearTradeData();
    }
    // Whether the plug-in has fetched the centre's server list.
    bool serverListFetched() const
    {
        // options() switches off the configuration's own server list, so a file at this place can
        // only have come from the centre.
        const QString list = m_config.dirBase() + QStringLiteral("trade/SvrConfig.xml");
        return QTest::qWaitFor([&] { return QFile::exists(list); }, kKelvoTestPatienceMs);
    }

private:
    // Static because it is called in the constructor's initialiser list, before m_config exists.
    static KelvoTest_TradeConfig::Options options()
    {
        KelvoTest_TradeConfig::Options options;
        options.serverList = false;
        return options;
    }

    KelvoTest_TradeConfig m_config;
};

} // namespace

void tst_DemoCentre::initTestCase()
{
    // Filled here and not in init(), because the data functions read names, passwords and paths
    // from it before the first init().
    m_settings = demoSettingsOnFreePorts(100);
    QCOMPARE(m_settings.serverListVersionPath, QStringLiteral("/trade/version.xml"));
}

void tst_DemoCentre::init()
{
    m_centre.reset(new KelvoDemo_Centre(m_settings));
    // A failure here, for instance a port that cannot be opened, makes QtTest skip the row's test
    // function and report the centre's own error text.
    QVERIFY2(m_centre->start(), qPrintable(m_centre->errorString()));
}

void tst_DemoCentre::cleanup()
{
    // The link goes first, while the centre it is connected to still exists. This also runs after
    // a failed check has left the test early.
    m_link.reset();
    m_centre.reset();
}

void tst_DemoCentre::settingsOfTheBuild()
{
    // Reads the configuration of the build itself and not m_settings, whose ports were replaced by
    // free ones. That is why fixed numbers such as 9401 and 9480 can be expected here, while the
    // trade, quote and chart ports are compared with the defaults in KelvoDemo_Settings.
    KelvoAnalyst_ConfigHelper config(QStringLiteral(KELVO_CONFIGS_XML));
    const KelvoDemo_Settings settings = KelvoDemo_Settings::fromConfig(config);
    QCOMPARE(settings.loginPort, config.loginPort);
    QCOMPARE(settings.loginPort, quint16(9401));
    QCOMPARE(settings.webPort, quint16(9480));
    QCOMPARE(settings.tradePort, KelvoDemo_Settings::kDefaultTradePort);
    QCOMPARE(settings.quotePort, KelvoDemo_Settings::kDefaultQuotePort);
    QCOMPARE(settings.chartPort, KelvoDemo_Settings::kDefaultChartPort);
    QCOMPARE(settings.visitorName, config.visitorUsername);
    QCOMPARE(settings.visitorPassword, config.visitorPassword);
    QCOMPARE(settings.md5Login, config.testFlag(F_USE_MD5_LOGIN));
    QCOMPARE(settings.version, config.version);
    QCOMPARE(settings.updatePath, QStringLiteral("/update/settings.ini"));
    QCOMPARE(settings.serverListVersionPath, QStringLiteral("/trade/version.xml"));
    // The message address carries the web port, 9480, so a change of that port in the
    // configuration has to show up here too.
    QCOMPARE(settings.messageUrls, QStringList{QStringLiteral("http://127.0.0.1:9480/message/")});
    QCOMPARE(settings.serverListPath(), QStringLiteral("/trade/SvrConfig.xml"));
    QCOMPARE(settings.merpPropertyPath, QStringLiteral("/merp/property.ashx"));
    QCOMPARE(settings.userNamePath, QStringLiteral("/merp/cpname.ashx"));
    QCOMPARE(settings.webPagePaths,
             (QStringList{"/trade/index.aspx", "/user/Login.aspx", "/simulate/login.aspx", "/user/Payment.aspx",
                          "/user/MachiningRegister.aspx", "/user/SupplierRegister.aspx"}));
    QCOMPARE(settings.registerPort, quint16(9403));
    QCOMPARE(settings.advPath, QStringLiteral("/adv/adv.png"));
    QCOMPARE(settings.advMd5Path, QStringLiteral("/adv/adv.md5"));
}

tst_DemoCentre::LoginResult tst_DemoCentre::login(DataManagerFixture& f, const QString& user, const QString& password)
{
    // Each call makes a new link and deletes the one before, so waiters tied to the old link must
    // be finished by then. The link stays in m_link after the return, because tests go on using it
    // for pushed messages and password changes.
    m_link.reset(new KelvoAnalyst_LoginInterface);
    f.dm()->setLoginLink(m_link.get());
    // Connected before start(), so that a quick answer cannot slip past. On a timeout the function
    // returns a null pointer, to be checked before use.
    KelvoTest_SignalWaiter ends(m_link.get(), &KelvoAnalyst_LoginInterface::signal_LoginEnd);
    m_link->setLoginRequest(user, password);
    // start() takes a signed 16-bit port. The cast keeps the bits: port 50000 goes in as -15536
    // and reads as 50000 again once taken as quint16.
    m_link->start(QStringLiteral("127.0.0.1"), short(m_centre->loginPort()));
    if (!ends.wait(1, kKelvoTestPatienceMs))
        return {};
    return ends.at(0).value(0).value<LoginResult>();
}

void tst_DemoCentre::marketLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("uid");
    QTest::newRow("demo") << "demo"
                          << "demo123" << 0 << "" << 1001;
    // Taken from the settings and not written out, so the row follows the build's configuration
    // when the visitor is renamed.
    QTest::newRow("the build's visitor") << m_settings.visitorName << m_settings.visitorPassword << 0 << "" << 1000;
    QTest::newRow("bad password") << "demo"
                                  << "demo321" << 3 << QStringLiteral("密码错误") << 0;
    QTest::newRow("unknown user") << "nobody"
                                  << "demo123" << 2 << QStringLiteral("用户不存在") << 0;
}

void tst_DemoCentre::marketLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, uid);
    DataManagerFixture f;
    const LoginResult result = login(f, user, password);
    QVERIFY(result);
    QCOMPARE(result->status, status);
    QCOMPARE(result->message, message);
    // A refused login is checked by status and message alone; the uid 0 in those rows is a filler
    // that is not compared.
    if (status == 0) {
        QCOMPARE(result->UID, uid);
        QCOMPARE(result->PIP, QStringLiteral("127.0.0.1"));
        // The quote and chart ports in the reply must be the ones this centre really opened. The
        // cast to quint16 makes the comparison hold for ports above 32767 as well.
        QCOMPARE(quint16(result->PPort), m_centre->quotePort());
        QCOMPARE(quint16(result->GPort), m_centre->chartPort());
        QCOMPARE(result->updateRequired, false);
        QStringList markets;
        // Squeezes each market into one text of id, name and number of commodities, so one
        // comparison covers content and order. The counts 4, 3 and 3 add up to the 10 commodities
        // that the trade login expects in merpMap.
        for (const tLoginMarket& market : result->markets)
            markets << QStringLiteral("%1 %2 %3").arg(market.id, market.name).arg(market.merps.size());
        QCOMPARE(
            markets,
            (QStringList{QStringLiteral("1 贵金属 4"), QStringLiteral("2 有色金属 3"), QStringLiteral("3 农产品 3")}));
    }
    // The link outlives the fixture, which ends with this function, so the data manager is told to
    // let go of it first.
    f.dm()->setLoginLink(nullptr);
}

void tst_DemoCentre::quotesFlowToTheDataManager()
{
    DataManagerFixture f;
    const LoginResult result = login(f, "demo", "demo123");
    QVERIFY(result);
    QCOMPARE(result->status, 0);
    // The login reply holds the addresses of the quote and chart servers, so the data links can
    // only be started after a successful login.
    f.dm()->startLinks(*result);
    tMerp* cu = f.pool()->findMerp(2, QStringLiteral("CU"));
    QVERIFY(cu);
    QCOMPARE(cu->name, QStringLiteral("铜"));
    // Quotes ten times a second: within two seconds a dozen for every
    // commodity, at changing prices.
    QSet<double> prices;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each poll adds the price of that moment, and the set drops repeats. Five different
            // values need at least four price changes, so a single quote sent over and over would
            // not pass.
            prices.insert(cu->lastPrice());
            return prices.size() >= 5;
        },
        kKelvoTestPatienceMs));
    QVERIFY(cu->lastPrice() > 60000 && cu->lastPrice() < 80000);
    for (int market = 1; market <= 3; ++market) {
        // The list is indexed from 0 and the market ids run from 1, hence the - 1. This relies on
        // the order of markets that marketLogin() checks.
        for (const tLoginMerp& merp : result->markets.at(market - 1).merps)
            QVERIFY2(f.pool()->findMerp(market, merp.code)->lastPrice() > 0, qPrintable(merp.code));
    }
    f.dm()->setLoginLink(nullptr);
}

void tst_DemoCentre::historiesOfEachPeriod_data()
{
    QTest::addColumn<int>("period");
    for (int period = 0; period < 10; ++period)
        QTest::newRow(qPrintable(barPeriodName(period))) << period;
}

void tst_DemoCentre::historiesOfEachPeriod()
{
    QFETCH(int, period);
    DataManagerFixture f;
    const LoginResult result = login(f, "demo", "demo123");
    QVERIFY(result);
    f.dm()->startLinks(*result);
    // requestHistory() is handed the chart link, so the link has to be connected before the first
    // request goes out.
    QVERIFY(QTest::qWaitFor([&] { return f.dm()->chartLink()->isConnected(); }, kKelvoTestPatienceMs));
    tMerp* ag = f.pool()->findMerp(1, QStringLiteral("AG"));
    QVERIFY(ag);

    // Checks that each bar starts exactly where nextBar() puts it, so gaps, repeats and wrong
    // order all fail. It returns a bool and logs the place itself, since QVERIFY cannot be used in
    // a function that returns a value. An empty or one-bar series passes, which is why the count
    // is handed out and checked separately.
    const auto continuous = [&](int* count) {
        const QVector<QSharedPointer<tBar>> bars = ag->histories.value(period);
        *count = bars.size();
        for (int i = 1; i < bars.size(); ++i) {
            if (nextBar(period, bars.at(i - 1)->time) != bars.at(i)->time) {
                qWarning() << "no bar between" << bars.at(i - 1)->time << "and" << bars.at(i)->time;
                return false;
            }
        }
        return true;
    };
    QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(ag, period, f.dm()->chartLink()));
    QVERIFY(
        QTest::qWaitFor([&] { return ag->dataStates.value(period) == tMerp::HistoryLoaded; }, kKelvoTestPatienceMs));
    int count = 0;
    QVERIFY(continuous(&count));
    // Taken after the series has arrived, so the last bar cannot start later than this moment
    // unless the centre is ahead of its own clock.
    const qint64 now = KelvoDemo_Centre::nowMsecs() / 1000;
    if (period == BarPeriod::TimeSharing) {
        // The day's points from midnight, and none before.
        QCOMPARE(clockSecs(ag->histories.value(period).first()->time), KelvoDemo_BarClock::dayStart(now));
        // At 10:30:20 the division gives 37820 / 60 = 630, while the points from 00:00 to 10:30
        // are 631. The one point to spare covers a minute that turns between the reply and the
        // reading of the clock.
        QVERIFY(count >= (now - KelvoDemo_BarClock::dayStart(now)) / 60);
        // A second request asks for what lies before midnight. There is nothing, and the state has
        // to move to HistoryExhausted instead of staying at HistoryLoaded.
        QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(ag, period, f.dm()->chartLink()));
        QVERIFY(QTest::qWaitFor([&] { return ag->dataStates.value(period) == tMerp::HistoryExhausted; },
                                kKelvoTestPatienceMs));
    } else {
        QVERIFY2(count >= 300, qPrintable(QString::number(count)));
        // Older bars join on where the history began.
        QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(ag, period, f.dm()->chartLink()));
        // The second batch must add at least 300 bars to those already there. Checking the size
        // and not the state avoids being satisfied by the HistoryLoaded left over from the first
        // request.
        QVERIFY(
            QTest::qWaitFor([&] { return ag->histories.value(period).size() >= count + 300; }, kKelvoTestPatienceMs));
        // Run again over the joined series, so the seam between the older batch and the first one
        // is covered too.
        QVERIFY(continuous(&count));
    }
    const QSharedPointer<tBar> last = ag->histories.value(period).last();
    // The newest bar must be the one that contains the present: with 5-minute bars at 10:32 it
    // starts at 10:30 and the next one at 10:35.
    QVERIFY(clockSecs(last->time) <= now && now < KelvoDemo_BarClock::nextStart(period, clockSecs(last->time)));
    f.dm()->setLoginLink(nullptr);
}

void tst_DemoCentre::tradeLoginThroughThePlugin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("demo") << "demo" << "demo123" << 0 << QStringLiteral("登录成功");
    // The plug-in reports a wrong password with code 1, not with the 3 that the market login uses.
    QTest::newRow("bad password") << "demo" << "demo12" << 1 << QStringLiteral("密码错误");
    QTest::newRow("simulation user") << "moni01" << "moni123" << 0 << QStringLiteral("登录成功");
}

void tst_DemoCentre::tradeLoginThroughThePlugin()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, text);
    CentreTrade trade(*m_centre);
    {
        KelvoTradeSystem root;
        // The plug-in learns the trade server's address from this list, so a login sent before it
        // has arrived would have nowhere to go.
        QVERIFY(trade.serverListFetched());
        // Both waiters are connected before the command is sent, so neither the answer nor the
        // load that follows can be missed.
        KelvoTest_SignalWaiter loads(root.session(), &QKelvoTrade::signal_bankRollChange);
        KelvoTest_SignalWaiter answers(&root, &ITradeInf::signal_LoginResponse);
        root.sendCommand(CmdLogin, QVariantList{user, password});
        QVERIFY(answers.wait(1, kKelvoTestPatienceMs));
        QCOMPARE(answers.at(0), (QVariantList{code, text}));
        if (code == 0) {
            // The login answer alone does not mean that the account is loaded. The shared tables
            // bankRoll, merpMap and martMap are read only after this signal.
            QVERIFY(loads.wait(1, kKelvoTestPatienceMs));
            QCOMPARE(bankRoll.price, 1000000.0);
            checkLedger(user == QLatin1String("demo"));
            QCOMPARE(merpMap.size(), 10);
            QCOMPARE(merpMap.value("CU").mpmart, 2);
            QCOMPARE(martMap.value(3).mtname, QStringLiteral("农产品"));
            const QString holder = user == QLatin1String("demo") ? QStringLiteral("演示用户") : QStringLiteral("模拟用户");
            QCOMPARE(root.session()->holderName, holder);
            // The plug-in names a test user's holder itself.
            if (!root.isTestUser())
                QVERIFY(QTest::qWaitFor([&] { return cpUserName == holder; }, kKelvoTestPatienceMs));
            QCOMPARE(root.isTestUser(), user == QLatin1String("moni01"));
        } else {
            // After a refused login no funds may arrive; the count has to stay at 0 for 300 ms.
            QVERIFY(loads.stays(0, 300));
        }
    }
}

void tst_DemoCentre::ledgerAnswersTheLoggedInAccount()
{
    // Before a trade login the connection gets no account's data.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, m_centre->tradePort());
    QVERIFY(raw.waitForConnected(kKelvoTestPatienceMs));
    QPeltClient_LoadUserInfoRequest load;
    // This is demo's own uid, as the market login hands it out. Still no byte may come back within
    // half a second: naming an account in the request does not replace logging in.
    load.user = 1001;
    raw.write(load.message());
    QVERIFY(readAtLeast(raw, 1, 500).isEmpty());

    CentreTrade trade(*m_centre);
    {
        KelvoTradeSystem root;
        QStringList messages;
        // Keeps the text of message responses, which is their first parameter, and ignores the
        // other responses that arrive on the same signal.
        connect(&root, &ITradeInf::signal_CmdResponse, this, [&messages](int cmd, QVariant paras) {
            if (cmd == RespMessage)
                messages.append(paras.toList().value(0).toString());
        });
        QVERIFY(trade.serverListFetched());
        KelvoTest_SignalWaiter loads(root.session(), &QKelvoTrade::signal_bankRollChange);
        root.sendCommand(CmdLogin, QVariantList{"demo", "demo123"});
        QVERIFY(loads.wait(1, kKelvoTestPatienceMs));
        QCOMPARE(orderList.size(), 2);
        // Copied before the deletion, because the list shrinks and the remaining order then moves
        // to the first place.
        const qint32 cancelled = orderList.at(0).id;
        root.session()->slot_deleteOrder(uint(cancelled));
        QVERIFY(QTest::qWaitFor([&] { return orderList.size() == 1; }, kKelvoTestPatienceMs));
        // Compared right after the list has shrunk, so the confirmation has to be there by that
        // time and must have come exactly once.
        QCOMPARE(messages, QStringList{"撤单成功"});
        QVERIFY(orderList.at(0).id != cancelled);
        // Twice: the order is gone.
        root.session()->slot_deleteOrder(uint(cancelled));
        QVERIFY(QTest::qWaitFor([&] { return messages.size() == 2; }, kKelvoTestPatienceMs));
        QCOMPARE(messages.at(1), QStringLiteral("用户订单已经成交或者已经撤销"));
    }
}

// Expects the account's data to be loaded, so call it after signal_bankRollChange. A failed check
// leaves this function only; the calling test runs on and is still reported as failed.
void tst_DemoCentre::checkLedger(bool demo)
{
    double zero = 0, positions = 0, orders = 0;
    // The frozen amounts sent by the centre must equal what the client's own formulas give for the
    // loaded lists. The calls also write the totals to positions and orders, which start at 0 and
    // are used further down.
    QCOMPARE(bankRoll.positionsfreezing, calcPositionMargin(positions, zero, zero));
    QCOMPARE(bankRoll.orderfreezing, calcOrderMargin(orders, zero, zero));
    // Other accounts have funds but no positions or orders, so for them the two comparisons above
    // are made with empty lists.
    if (!demo) {
        QVERIFY(positionList.isEmpty());
        QVERIFY(orderList.isEmpty());
        return;
    }
    QVERIFY(positions > 0 && orders > 0);
    QHash<QString, double> basePrices;
    QSet<int> markets;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities)
            basePrices.insert(commodity.code, commodity.basePrice);
    }
    QSet<QString> codes;
    int bought = 0, ordinary = 0, insured = 0, both = 0, stopLoss = 0, t5Passes = 0, t5Fails = 0, delivered = 0;
    // The age of a position is measured against the server's time and not the machine's, so a
    // different local clock or time zone does not shift the counts.
    const QDateTime now = QDateTime::fromString(QKelvoTrade::instance()->serverTimeText, "yyyy-MM-dd hh:mm:ss");
    for (const CPositionsDTO& p : qAsConst(positionList)) {
        codes.insert(p.mmcode);
        QVERIFY(merpMap.contains(p.mmcode));
        markets.insert(merpMap.value(p.mmcode).mpmart);
        QCOMPARE(p.commodity, merpMap.value(p.mmcode).mpid);
        // Near the walk: within a fifth of the base price.
        QVERIFY2(qAbs(p.price / basePrices.value(p.mmcode) - 1) < 0.2, qPrintable(p.mmcode));
        // daysTo() counts changes of date, not spans of 24 hours: 23:59 to 00:01 is one day. A
        // text that does not parse gives 0 and fails the lower limit of 1.
        const qint64 days = QDateTime::fromString(p.time, "yyyy-MM-dd hh:mm:ss").daysTo(now);
        QVERIFY2(days >= 1 && days <= 40, qPrintable(p.time));
        bought += p.Isbuy ? 1 : 0;
        // A position can hold an ordinary quantity in number, an insured one in bjnumber, or both.
        // These three counters exclude each other, so the seed must contain each kind.
        ordinary += p.number > 0 && p.bjnumber == 0 ? 1 : 0;
        insured += p.number == 0 && p.bjnumber > 0 ? 1 : 0;
        both += p.number > 0 && p.bjnumber > 0 ? 1 : 0;
        stopLoss += p.loss > 0 ? 1 : 0;
        // These counters overlap: a position of 30 days counts as passed and as delivered, one of
        // 4 days counts as failed. The seed has to offer cases on both sides of the 5-day line.
        t5Passes += days >= 5 ? 1 : 0;
        t5Fails += days < 5 ? 1 : 0;
        delivered += days >= 30 ? 1 : 0;
    }
    QVERIFY(codes.size() >= 5);
    QCOMPARE(markets.size(), KelvoDemo_Market::markets().size());
    QVERIFY(bought > 0 && bought < positionList.size());
    QVERIFY(ordinary > 0 && insured > 0 && both > 0);
    QCOMPARE(stopLoss, 1);
    QVERIFY(t5Passes > 0 && t5Fails > 0 && delivered > 0);
    QCOMPARE(orderList.size(), 2);
    // Adding the two flags makes the check independent of the order in which the orders are
    // listed: one has it set and the other does not.
    QCOMPARE(orderList.at(0).adverse + orderList.at(1).adverse, 1);
    // Every detail has its 30 delivery days under the merchandise's id.
    QVERIFY(QTest::qWaitFor([] { return merpDInfoMap.size() == merpMap.size(); }, kKelvoTestPatienceMs));
    for (const CMerpDTO& merp : qAsConst(merpMap)) {
        // value() returns a default entry for an id that is missing, so a detail filed under the
        // wrong id fails here by its code.
        QCOMPARE(merpDInfoMap.value(merp.mpid).SMMcode, merp.mpcode);
        QCOMPARE(merpDInfoMap.value(merp.mpid).SDDays, 30);
    }
}

void tst_DemoCentre::webServesTheBuild_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    QTest::newRow("update description: no update") << m_settings.updatePath << 200 << "version=00000011";
    QTest::newRow("update description: nothing forced") << m_settings.updatePath << 200 << "minversion=0";
    QTest::newRow("list version names the list")
        << m_settings.serverListVersionPath << 200 << "/trade/SvrConfig.xml</ConfigUrl>";
    // The trade port is left as %1, because no centre is running while the rows are made;
    // webServesTheBuild() puts in the real port.
    QTest::newRow("list names the trade server") << "/trade/SvrConfig.xml" << 200 << "<Ip>127.0.0.1</Ip><Port>%1";
    QTest::newRow("merchandise details") << m_settings.merpPropertyPath << 200 << R"("SMMcode":"AG","SMName":"白银标准品")";
    QTest::newRow("holder of demo") << m_settings.userNamePath + "?Username=demo" << 200 << "演示用户";
    QTest::newRow("no holder for others") << m_settings.userNamePath + "?Username=guest" << 404 << "";
    QTest::newRow("anything else") << "/index.html" << 404 << "";
    // Written out and not computed, so these rows do not depend on the digest helper being right.
    const QString demoToken = QStringLiteral("A6-EC-AE-06-DF-D9-21-47-3B-85-6D-78-6F-A3-35-DF");
    QTest::newRow("payment page takes demo's token")
        << "/user/Payment.aspx?logname=demo&pwd=" + demoToken + "&type=1" << 200 << "accepted: signed in as demo";
    // The page itself is delivered with status 200 even when the sign-in is refused; the verdict
    // stands in the body.
    QTest::newRow("simulation half refuses another's token")
        << "/simulate/login.aspx?logname=moni01&pwd=" + demoToken << 200 << "refused";
    QTest::newRow("a name with markup is escaped")
        << "/user/Login.aspx?logname=%3Cb%3E&pwd=x" << 200 << "refused";
    QTest::newRow("registration page") << "/user/SupplierRegister.aspx" << 200 << "<h1>SupplierRegister.aspx</h1>";
}

void tst_DemoCentre::webServesTheBuild()
{
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, expected);
    const Fetched fetched = fetch(m_centre->web().url(target));
    QCOMPARE(fetched.status, status);
    // Rows without a placeholder are left unchanged by this.
    expected.replace(QStringLiteral("%1"), QString::number(m_centre->tradePort()));
    QVERIFY2(QString::fromUtf8(fetched.body).contains(expected), fetched.body.constData());
}

void tst_DemoCentre::registrationThenPasswordChange()
{
    // Makes one exchange per request on a connection of its own, so nothing is carried over
    // between requests except what the centre remembers. The blank line at the end, two line
    // breaks, closes a request.
    auto ask = [this](const QString& request) {
        Tovi_TcpRequest exchange;
        exchange.setOneLine(true);
        KelvoTest_SignalWaiter result(&exchange, &Tovi_TcpRequest::signal_Result);
        exchange.request(QStringLiteral("127.0.0.1"), m_centre->registerPort(), request + "\r\n\r\n");
        if (!result.wait(1))
            return QJsonObject();
        const QSharedPointer<QString> reply = result.at(0).value(0).value<QSharedPointer<QString>>();
        return reply ? QJsonDocument::fromJson(reply->toUtf8()).object() : QJsonObject();
    };
    const QString code = QStringLiteral("{\"cmd\":202,\"UID\":-1,\"SID\":888,\"para\":{\"phoneNumber\":\"%1\"}}");
    // Only the captcha is left open; the phone number is fixed. The checksum 76 is the value that
    // the reply to command 202 hands out, so the code has to be asked for first.
    const QString registration = QStringLiteral(
        "{\"cmd\":201,\"UID\":-1,\"SID\":888,\"para\":{\"phoneNumber\":\"13900000001\",\"captcha\":\"%1\","
        "\"password\":\"pw1\",\"checksum\":\"76\"}}");
    QCOMPARE(ask(code.arg("13900000001")),
             (QJsonObject{{"rst", 0}, {"para", QJsonObject{{"checksum", "76"}}}}));
    // A wrong captcha gives 1 and must not use up the request: the right one still succeeds
    // directly afterwards.
    QCOMPARE(ask(registration.arg("654321")).value("rst").toInt(), 1);
    QCOMPARE(ask(registration.arg("123456")).value("rst").toInt(), 0);
    // The number is known now, also to a second registration.
    QCOMPARE(ask(code.arg("13900000001")).value("rst").toInt(), 12);
    QCOMPARE(ask(registration.arg("123456")).value("rst").toInt(), 12);
    // The names of the built-in accounts count as taken too, with the same code 12.
    QCOMPARE(ask(code.arg("demo")).value("rst").toInt(), 12);

    // The new account logs in; a wrong old password changes nothing, a
    // right one changes it.
    DataManagerFixture f;
    const LoginResult result = login(f, "13900000001", "pw1");
    QVERIFY(result);
    QCOMPARE(result->status, 0);
    // New accounts must get ids above the built-in 1000 and 1001, or they would share an identity
    // with the visitor or demo.
    QVERIFY(result->UID > 1001);
    f.config().userId = result->UID;
    // Tied to the link of the login above, so both password changes must be done before login() is
    // called again and replaces it.
    KelvoTest_SignalWaiter answers(m_link.get(), &KelvoAnalyst_LoginInterface::signal_ModPwdMsg);
    m_link->changePassword("wrong", "pw2");
    QVERIFY(answers.wait(1));
    QCOMPARE(answers.at(0).value(0).toInt(), 3);
    m_link->changePassword("pw1", "pw2");
    // The waiter counts from its creation: 2 means both answers so far, and the second one is at
    // index 1.
    QVERIFY(answers.wait(2));
    QCOMPARE(answers.at(1).value(0).toInt(), 0);
    // Logging in afresh shows that the change reached the account: the old password now gets 3 and
    // the new one gets 0.
    QCOMPARE(login(f, "13900000001", "pw1")->status, 3);
    QCOMPARE(login(f, "13900000001", "pw2")->status, 0);
    f.dm()->setLoginLink(nullptr);
}

void tst_DemoCentre::advertisementMatchesItsDigest()
{
    const Fetched image = fetch(m_centre->web().url(m_settings.advPath));
    const Fetched digest = fetch(m_centre->web().url(m_settings.advMd5Path));
    QCOMPARE(image.status, 200);
    QVERIFY(image.body.startsWith("\x89PNG"));
    // The digest file must hold the 32 lower-case hex digits and nothing else; even a line break
    // at the end would fail the comparison.
    QCOMPARE(digest.body, QCryptographicHash::hash(image.body, QCryptographicHash::Md5).toHex());
}

void tst_DemoCentre::updateOffers_data()
{
    QTest::addColumn<int>("offer");
    QTest::addColumn<QByteArray>("minversion");
    QTest::newRow("newer") << int(KelvoDemo_Settings::UpdateNewer) << QByteArray("0");
    // For a forced update minversion equals the offered version 12, so lower versions fall below
    // the minimum. In the other row it is 0 and none does.
    QTest::newRow("forced") << int(KelvoDemo_Settings::UpdateForced) << QByteArray("12");
}

void tst_DemoCentre::updateOffers()
{
    QFETCH(int, offer);
    QFETCH(QByteArray, minversion);
    KelvoDemo_Settings settings = m_settings;
    settings.update = KelvoDemo_Settings::UpdateOffer(offer);
    // Runs beside the centre that init() started, so ports and addresses are taken from this
    // object and not from m_centre.
    KelvoDemo_Centre centre(settings);
    QVERIFY2(centre.start(), qPrintable(centre.errorString()));
    const Fetched description = fetch(centre.web().url(settings.updatePath));
    QCOMPARE(description.status, 200);
    QMap<QByteArray, QByteArray> keys;
    for (const QByteArray& line : description.body.split('\n')) {
        const int equals = line.indexOf('=');
        // Takes lines of the form key=value and skips lines without a key, such as a section
        // heading. Only the first equals sign splits, and trimmed() removes a carriage return, so
        // "port=9480\r" gives 9480.
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1).trimmed());
    }
    QCOMPARE(keys.value("version"), QByteArray("12"));
    QCOMPARE(keys.value("minversion"), minversion);
    QCOMPARE(keys.value("host"), QByteArray("127.0.0.1"));
    QCOMPARE(keys.value("port"), QByteArray::number(centre.webPort()));
    QVERIFY(keys.value("filename").startsWith('/'));
    QVERIFY(!keys.value("releasenote").isEmpty());
    // The package is plain bytes whose digest the description names.
    const Fetched package = fetch(centre.web().url(QString::fromLatin1(keys.value("filename"))));
    QCOMPARE(package.status, 200);
    QVERIFY(package.body.size() > 100000);
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape.
    QVERIFY(!package.body.startsWith("\x7f" "ELF") && !package.body.startsWith("#!") && !package.body.startsWith("MZ"));
    QCOMPARE(keys.value("md5"), QCryptographicHash::hash(package.body, QCryptographicHash::Md5).toHex());
}

void tst_DemoCentre::badInputLeavesItServing()
{
    // Garbage on every server, a history request it cannot answer, and a
    // login request that never ends.
    QTcpSocket garbage;
    garbage.connectToHost(QHostAddress::LocalHost, m_centre->loginPort());
    QVERIFY(garbage.waitForConnected(kKelvoTestPatienceMs));
    // Two requests in one write, both closed by a blank line and neither of them valid JSON.
    garbage.write("{\"cmd\":102,nonsense\r\n\r\nxyz\r\n\r\n");
    // An unreadable login is no known user.
    QVERIFY(readAtLeast(garbage, 10).contains("\"rst\":2"));

    QTcpSocket chart;
    chart.connectToHost(QHostAddress::LocalHost, m_centre->chartPort());
    QVERIFY(chart.waitForConnected(kKelvoTestPatienceMs));
    // Four requests: text that is no JSON, an unknown period, an unknown market and an unreadable
    // end time. The last two are well enough formed to get an empty series as an answer.
    chart.write("not json\r\n\r\n"
                "{\"cmdCode\":\"7002\",\"marketID\":1,\"mpCode\":\"AG\",\"mpName\":\"mpName\",\"time\":\"X9\"}\r\n\r\n"
                "{\"cmdCode\":\"7002\",\"marketID\":9,\"mpCode\":\"AG\",\"mpName\":\"mpName\",\"time\":\"D1\"}\r\n\r\n"
                "{\"cmdCode\":\"7002\",\"marketID\":1,\"mpCode\":\"AG\",\"mpName\":\"mpName\",\"time\":\"D1\","
                "\"EndTime\":\"yesterday\",\"Count\":\"300\"}\r\n\r\n");
    // Two empty series, 36 bytes each: the unknown commodity and the end
    // time it cannot read; nothing for the unknown period.
    const QByteArray replies = readAtLeast(chart, 72);
    QCOMPARE(replies.size(), 72);
    // The two replies follow each other without a gap, so the second starts at byte 36. Both are
    // read as little-endian, whatever the machine's own byte order is.
    for (int at : {0, 36}) {
        QCOMPARE(qFromLittleEndian<qint16>(replies.constData() + at), qint16(3));
        QCOMPARE(qFromLittleEndian<quint16>(replies.constData() + at + 32), quint16(0));
    }

    QTcpSocket endless;
    endless.connectToHost(QHostAddress::LocalHost, m_centre->loginPort());
    QVERIFY(endless.waitForConnected(kKelvoTestPatienceMs));
    const QByteArray block(64 * 1024, 'x');
    // Sends up to 24 * 64 KiB = 1.5 MiB without ever closing the request, and stops early once the
    // centre hangs up. The centre has to drop the connection by then instead of collecting without
    // end.
    for (int i = 0; i < 24 && endless.state() == QAbstractSocket::ConnectedState; ++i) {
        endless.write(block);
        endless.waitForBytesWritten(1000);
    }
    QVERIFY(QTest::qWaitFor([&] { return endless.state() != QAbstractSocket::ConnectedState; }, kKelvoTestPatienceMs));

    DataManagerFixture f;
    // An ordinary login after all this shows that the centre still answers.
    const LoginResult result = login(f, "demo", "demo123");
    QVERIFY(result);
    QCOMPARE(result->status, 0);
    f.dm()->setLoginLink(nullptr);
}

void tst_DemoCentre::messagesServedAndPushed()
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/message/").arg(m_centre->webPort());
    QCOMPARE(m_centre->messages().channels().size(), 1);
    QCOMPARE(m_centre->messages().channels().first()->url(), url);

    // The newest page, then the page below its oldest, as GBK XML; each body
    // matches its lower-case digest.
    QList<KelvoMessageListReply::Entry> page;
    QVERIFY(KelvoMessageListReply::read(GbkCodec::toUnicode(fetch(url + "query.php?count=10").body), &page));
    // Ten here and two below make twelve messages in a fresh centre. These numbers hold only
    // before the first publish().
    QCOMPARE(page.size(), 10);
    QVERIFY(page.first().id > page.last().id);
    QVERIFY(!page.first().title.isEmpty());
    const Fetched body = fetch(page.first().url);
    QCOMPARE(body.status, 200);
    // The digest is taken over the bytes as delivered, before any decoding from GBK.
    QCOMPARE(page.first().md5,
             QString::fromLatin1(QCryptographicHash::hash(body.body, QCryptographicHash::Md5).toHex()));
    QList<KelvoMessageListReply::Entry> older;
    // lt asks for ids below the given one, so the last entry of the first page is not repeated.
    QVERIFY(KelvoMessageListReply::read(
        GbkCodec::toUnicode(fetch(url + QStringLiteral("query.php?count=10&lt=%1").arg(page.last().id)).body), &older));
    QCOMPARE(older.size(), 2);
    QVERIFY(older.first().id < page.last().id);

    // Every login link hears of each round: new, new, new, a correction of
    // the newest, then the oldest withdrawn.
    DataManagerFixture f;
    // The login has to come before publish(), since the rounds are pushed to the links that are
    // logged in at that time.
    QVERIFY(login(f, "demo", "demo123"));
    KelvoTest_SignalWaiter news(m_link.get(), &KelvoAnalyst_LoginInterface::signal_NewMessage);
    KelvoTest_SignalWaiter updates(m_link.get(), &KelvoAnalyst_LoginInterface::signal_UpdateItemData);
    KelvoTest_SignalWaiter withdrawals(m_link.get(), &KelvoAnalyst_LoginInterface::signal_DeleteItemData);
    for (int round = 0; round < 5; ++round)
        m_centre->messages().publish();
    QVERIFY(news.wait(3, kKelvoTestPatienceMs));
    QVERIFY(updates.wait(1, kKelvoTestPatienceMs));
    QVERIFY(withdrawals.wait(1, kKelvoTestPatienceMs));
    QCOMPARE(news.at(0).value(0).toString(), url);
    const QVariantMap update = updates.at(0).value(0).value<QVariantMap>();
    QCOMPARE(update.value("url").toString(), url);
    // Three new messages take the next three ids, and the fourth round corrects the last of them:
    // if the newest was 12, the new ones are 13 to 15 and the update names 15.
    QCOMPARE(update.value("id").toInt(), page.first().id + 3);
    QVERIFY(update.value("title").toString().endsWith(QStringLiteral("(更正)")));
    QCOMPARE(withdrawals.at(0).value(0).toString(), url);
    // The withdrawn message is the oldest one, the last entry of the second page.
    QCOMPARE(withdrawals.at(0).value(1).toInt(), older.last().id);
}

int main(int argc, char* argv[])
{
    // Built before the helper gets argc and argv, so the members must not need a running
    // application at this point; the centre and the link are made later, in init() and login().
    tst_DemoCentre test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

void tst_DemoCentre::privateBoardForTheIdTheProgramSends_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("board");
    // With trading the program logs in to the market data as the visitor
    // and sends the visitor's id to the forum.
    QTest::newRow("with trading: the visitor's id") << m_settings.visitorName << m_settings.visitorPassword << true;
    QTest::newRow("without trading: demo's id") << "demo"
                                                << "demo123" << true;
    // This user logs in successfully and sees the public board, so a missing private board comes
    // from the uid and not from a failed login.
    QTest::newRow("another user sees none") << "moni01"
                                            << "moni123" << false;
}

void tst_DemoCentre::privateBoardForTheIdTheProgramSends()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, board);
    DataManagerFixture f;
    const LoginResult result = login(f, user, password);
    QVERIFY(result);
    QCOMPARE(result->status, 0);
    // Uses the uid from the login reply, as the board list depends on it, and the web port that
    // this centre really opened.
    const QString url = QStringLiteral("http://127.0.0.1:%1%2admin/queryforum.ashx?uid=%3")
                            .arg(m_centre->webPort())
                            .arg(m_settings.forumPath)
                            .arg(result->UID);
    const Fetched boards = fetch(url);
    QCOMPARE(boards.status, 200);
    // The page is GBK, so it is decoded before the Chinese board names are searched for.
    const QString text = GbkCodec::toUnicode(boards.body);
    QVERIFY(text.contains(QStringLiteral("行情讨论")));
    // Compares presence with the expected value, so the row for another user fails if the private
    // board does show up.
    QCOMPARE(text.contains(QStringLiteral("会员专区")), board);
}

#include "tst_DemoCentre.moc"
