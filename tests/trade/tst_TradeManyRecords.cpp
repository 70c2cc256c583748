#include "ITradeInf.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTest_GuiProbe.h"
#include "KelvoTest_WaitForExposed.h"
#include "KelvoTest_TradeWire.h"
#include "TradeSessionFixture.h"

#include <QSemaphore>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

// The plug-in's own trade widget, shown at 1600 x 900 and logged in on
// loopback, while the server sends an account reply as large as the link
// takes and quotes of its commodities flow: the window keeps answering
// while the reply is read and its tables fill, and every row shows at last
// with the latest price of its commodity.
class tst_TradeManyRecords : public QObject
{
    Q_OBJECT

private slots:
    void windowAnswersWhileAReplyComes_data();
    void windowAnswersWhileAReplyComes();
    void windowAnswersWhilePushesPourIn();

private:
    // The plug-in's own windows, shown at 1600 x 900 and logged in on f,
    // in tables named as the views name theirs: holdings, value-insured
    // holdings, pending orders.
    static QList<QTableWidget*> showLoggedIn(TradeSessionFixture& f);
};

namespace {

constexpr int kCodes = 100;
// Beyond the ten thousand positions and orders of a large account.
constexpr int kRecords = 10050;
// The quotes applied once the reply is in, each from a distinct round.
constexpr int kQuotesAfter = 200;
// Under the link's 4 MiB.
constexpr int kHostileBytes = 4000000;

QString code(int i)
{
    return QStringLiteral("C%1").arg(i % kCodes, 3, 10, QLatin1Char('0'));
}

QJsonArray merchandise()
{
    QJsonArray list;
    for (int i = 0; i < kCodes; ++i) {
        list.append(QJsonObject{{"mpid", i + 1},
                                {"mpcode", code(i)},
                                {"mpname", QStringLiteral("商品%1").arg(i)},
                                {"mpmart", 3},
                                {"mpamount", 10},
                                {"mpprecision", 2},
                                {"mpxchange", 1},
                                {"ucglmcale", 100},
                                {"ucglmargin", 10}});
    }
    return list;
}

// Positions over every code, every other one value-insured too, and as many
// pending orders: the Para of an account reply.
QJsonObject largeAccountPara(int records = kRecords)
{
    QJsonArray positions;
    QJsonArray orders;
    for (int k = 0; k < records; ++k) {
        positions.append(QJsonObject{{"id", 1000 + k},
                                     {"Isbuy", k % 3 != 0},
                                     {"mmcode", code(k)},
                                     {"price", 100 + k % 17},
                                     {"number", 1 + k % 5},
                                     {"bjnumber", k % 2 == 0 ? 2 : 0},
                                     {"commodity", k % kCodes + 1},
                                     {"time", "2026-12-01 10:00:00"},
                                     {"musername", QStringLiteral("u%1").arg(k)}});
        orders.append(QJsonObject{{"id", 500000 + k},
                                  {"mmcode", code(k)},
                                  {"isbuy", k % 2},
                                  {"price", 99},
                                  {"number", 1 + k % 3},
                                  {"oddnumber", 1 + k % 3},
                                  {"commodity", k % kCodes + 1}});
    }
    return QJsonObject{
        {"user", TradeSessionFixture::kUid}, {"price", 1e7}, {"positionlist", positions}, {"orderlist", orders}};
}

QByteArray largeAccount()
{
    return KelvoTest_TradeWire::reply("load_userinfo", largeAccountPara());
}

// `1e1` over and over, the costliest numbers to read, near kHostileBytes.
QByteArray numbers()
{
    QByteArray list = "1e1";
    list.reserve(kHostileBytes);
    while (list.size() < kHostileBytes - 200)
        list += ",1e1";
    return list;
}

// An account reply whose Para lists them as positions.
QByteArray numbersInPara()
{
    return KelvoTest_TradeWire::reply("load_userinfo", QString::fromLatin1("{\"positionlist\":[" + numbers() + "]}"));
}

// An account reply whose envelope holds them beside an empty Para.
QByteArray numbersInEnvelope()
{
    return "{\"Bc\":\"load_userinfo\",\"IP\":\"127.0.0.1\",\"Para\":\"{}\",\"ScId\":\"\",\"UId\":0,\"check\":\"\","
           "\"X\":["
        + numbers() + "]}\r\n\r\n";
}

QTableWidget* table(QWidget* trade, const char* name)
{
    return trade->findChild<QTableWidget*>(QLatin1String(name));
}

} // namespace

void tst_TradeManyRecords::windowAnswersWhileAReplyComes_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Rows of the holdings, the value-insured holdings and the pending
    // orders once it is in.
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("10,050 positions and orders") << largeAccount() << QList<int>{kRecords, kRecords / 2, kRecords};
    QTest::newRow("4 MB of numbers in Para") << numbersInPara() << QList<int>{0, 0, 0};
    QTest::newRow("4 MB of numbers in the envelope") << numbersInEnvelope() << QList<int>{0, 0, 0};
}

QList<QTableWidget*> tst_TradeManyRecords::showLoggedIn(TradeSessionFixture& f)
{
    f.server.setAnswer("login",
                       KelvoTest_TradeServer::loginAccepted(TradeSessionFixture::kUid,
                                                            QStringLiteral("张三,6222000011112222,0,3"), merchandise(),
                                                            QJsonArray{QJsonObject{{"mtid", 3}, {"mtname", "M3"}}}));
    f.server.setAnswer(
        "load_userinfo",
        QJsonObject{{"user", TradeSessionFixture::kUid}, {"positionlist", QJsonArray()}, {"orderlist", QJsonArray()}});
    // The plug-in's own windows in place of the recorder.
    f.root.reset();
    f.root.reset(new KelvoTradeSystem);
    QWidget* trade = f.root->widgetFor(nullptr, 0);
    trade->resize(1600, 900);
    trade->show();
    if (!kelvoTestWaitForExposed(trade) || !f.loginAndLoad())
        return {};
    const QList<QTableWidget*> tables{table(trade, "m_positionTableWidget"), table(trade, "m_ValuepositionTableWidget"),
                                      table(trade, "m_orderTableWidget")};
    return tables.contains(nullptr) ? QList<QTableWidget*>() : tables;
}

void tst_TradeManyRecords::windowAnswersWhileAReplyComes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, rows);
    QVERIFY(reply.size() < QPeltClient_TradeInterface::receiveLimit());

    TradeSessionFixture f;
    const QList<QTableWidget*> tables = showLoggedIn(f);
    QVERIFY(!tables.isEmpty());

    // Quotes flow, a commodity at a time, as the host applies them.
    QMap<QString, float> marks;
    int quotes = 0;
    QTimer quoting;
    quoting.setInterval(10);
    connect(&quoting, &QTimer::timeout, this, [&] {
        const QString quoted = code(quotes);
        const double price = 100 + (quotes / kCodes) % 50 * 0.1;
        QVariantList list{1, quoted};
        for (int k = 2; k < PD_EntryCount; ++k)
            list.append(k % 2 == 0 || k == PD_LastPrice ? QVariant(price + k * 0.01) : QVariant(10 + k));
        f.root->sendCommand(CmdPriceData, list);
        marks[quoted] = float(price + PD_LastPrice * 0.01);
        ++quotes;
    });
    quoting.start();

    KelvoTest_SignalWaiter loaded(f.session(), &QKelvoTrade::signal_accountLoaded);
    KelvoTest_GuiProbe probe;
    probe.start();
    f.server.server().send(0, {KelvoTest_TcpServer::whole(reply)});
    QVERIFY(loaded.wait(1, kKelvoTestPatienceMs));
    const auto filled = [&] {
        for (int t = 0; t < tables.size(); ++t) {
            if (tables.at(t)->rowCount() != rows.at(t))
                return false;
        }
        return true;
    };
    QVERIFY(kelvoTestWaitFor(filled, kKelvoTestPatienceMs));
    const int atFull = quotes;
    QVERIFY(kelvoTestWaitFor([&] { return quotes >= atFull + kQuotesAfter; }, kKelvoTestPatienceMs));
    quoting.stop();
    const qint64 longest = probe.longestHoldMs();
    qInfo("longest hold %lld ms over %d quotes", longest, quotes);
    QVERIFY2(longest < KelvoTest_GuiProbe::kReplyHoldBoundMs, qPrintable(QString::number(longest) + " ms"));

    // Every commodity's rows show its latest price.
    QTableWidget* holdings = tables.first();
    for (int row = 0; row < qMin(holdings->rowCount(), 2 * kCodes); ++row) {
        const QString shownCode = holdings->item(row, 2)->text();
        QCOMPARE(holdings->item(row, 9)->text(), QString::number(double(marks.value(shownCode)), 'f', 2));
    }
}

void tst_TradeManyRecords::windowAnswersWhilePushesPourIn()
{
    // Sixteen account pushes of about 3.75 MB, each holding one position
    // more than the one before, all read while the window is busy, and the
    // account the server answers each reload with being the newest. Each
    // one applied would hold the window about as long as its fill; read,
    // decoded and logged they cost the machine about 12 s of work, which a
    // busy machine stretches many times.
    constexpr int kPushes = 16;
    constexpr int kPushRecords = 13700;
    TradeSessionFixture f;
    const QList<QTableWidget*> tables = showLoggedIn(f);
    QVERIFY(!tables.isEmpty());
    f.server.setAnswer("load_userinfo", largeAccountPara(kPushRecords + kPushes - 1));
    KelvoTest_TcpServer::Steps pushes;
    for (int i = 0; i < kPushes; ++i) {
        pushes << KelvoTest_TcpServer::whole(
            KelvoTest_TradeWire::reply("update_user", largeAccountPara(kPushRecords + i)));
        QVERIFY(pushes.last().bytes.size() < QPeltClient_TradeInterface::receiveLimit());
    }
    qInfo("pushes of %d bytes", int(pushes.last().bytes.size()));
    // A listing after them: once the link read it, it has done with every
    // push.
    pushes << KelvoTest_TcpServer::whole(KelvoTest_TradeWire::reply(
        "select_dorder_buy", QJsonObject{{"orderlist", QJsonArray{QJsonObject{{"id", 1}, {"mmcode", code(0)}}}}}));
    QSemaphore read;
    connect(
        f.session()->link(), &QPeltClient_TradeInterface::signal_DataReceived, this,
        [&read](QSharedPointer<QString> text) {
            if (text->contains(QLatin1String("\"Bc\":\"select_dorder_buy\"")))
                read.release();
        },
        Qt::DirectConnection);
    f.server.server().send(0, pushes);
    QVERIFY(read.tryAcquire(1, kKelvoTestPatienceMs));

    // The window takes up what came meanwhile.
    KelvoTest_GuiProbe probe;
    probe.start();
    QVERIFY(kelvoTestWaitFor([&] { return tables.first()->rowCount() == kPushRecords + kPushes - 1; },
                             kKelvoTestPatienceMs));
    // The account asked for after the push is in.
    QVERIFY(f.server.waitForCommand(0, "load_userinfo", 2));
    // Nothing awaited is left: the session's clock stopped.
    QVERIFY(kelvoTestWaitFor([&] { return !f.session()->requestClock()->isActive(); }, kKelvoTestPatienceMs));
    const qint64 longest = probe.longestHoldMs();
    const int applied = TradeSessionFixture::tradeLog().count(QStringLiteral("-->>update_user begin<<---"));
    qInfo("longest hold %lld ms, %d of %d pushes applied", longest, applied, kPushes);
    QVERIFY2(longest < KelvoTest_GuiProbe::kReplyHoldBoundMs, qPrintable(QString::number(longest) + " ms"));
    QCOMPARE(applied, 1);
    QCOMPARE(f.server.count(0, "load_userinfo"), 2);
    QCOMPARE(tables.first()->rowCount(), kPushRecords + kPushes - 1);
}

QTEST_MAIN(tst_TradeManyRecords)
#include "tst_TradeManyRecords.moc"
