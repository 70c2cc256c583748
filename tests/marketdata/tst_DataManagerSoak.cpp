#include "DataManagerFixture.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {

using Frames = KelvoTest_MarketFrames;

const QByteArray kSubscription("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"1\"}]}\r\n\r\n");
// KELVO_SOAK_CYCLES raises it for a longer run by hand.
constexpr int kDefaultCycles = 200;
// Quotes a connection streams; most are still on their way when it goes.
constexpr int kStreamLength = 1000;

// A field of /proc/self/status ("Threads", "VmRSS" in kB).
qint64 statusField(const QByteArray& name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

Frames::QuoteWords quote(float price)
{
    // Noon of a Friday on the server's clock.
    const qint64 serverSecs = QDateTime(QDate(2024, 3, 1), QTime(12, 0)).toSecsSinceEpoch() + 8 * 3600;
    return Frames::quoteWords(price, 100, serverSecs);
}

} // namespace

// Connect and drop cycles of the quote link while quotes stream: the server
// drops the connection, or a relogin drops the links while connected.
class tst_DataManagerSoak : public QObject
{
    Q_OBJECT

private slots:
    void connectDropCycles();

private:
    // Waits for the connection's subscription and streams quotes of `price`
    // on it until the pool shows that price.
    bool stream(int connection, float price);
    double lastPrice() const
    {
        const tMerp* merp = m_f->pool()->findMerp(1, QStringLiteral("AG"));
        return merp ? merp->lastPrice() : -1.0;
    }
    void cycle(int i, const KelvoAnalyst_JsonParserLogin& result);

    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    int m_connection = 0;
};

bool tst_DataManagerSoak::stream(int connection, float price)
{
    if (!m_centre->waitForSubscription(connection) || m_centre->subscription(connection) != kSubscription)
        return false;
    m_centre->quotes().send(
        connection,
        {KelvoTest_TcpServer::stream(m_centre->quoteFrame(1, QStringLiteral("AG"), quote(price)), kStreamLength)});
    return QTest::qWaitFor([&] { return lastPrice() == double(price); }, kKelvoTestPatienceMs);
}

void tst_DataManagerSoak::cycle(int i, const KelvoAnalyst_JsonParserLogin& result)
{
    QVERIFY2(stream(m_connection, float(100 + i)), qPrintable(QStringLiteral("cycle %1").arg(i)));
    if (i % 2 == 0) {
        m_centre->quotes().drop(m_connection);
    } else {
        m_f->dm()->startLinks(result);
        m_f->quickReconnects();
    }
    ++m_connection;
}

void tst_DataManagerSoak::connectDropCycles()
{
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->addMarket(1, QStringLiteral("现货"), {QStringLiteral("AG")});
    m_centre->answerLogins();
    m_f.reset(new DataManagerFixture);
    std::unique_ptr<KelvoAnalyst_LoginInterface> loginLink;
    const QSharedPointer<KelvoAnalyst_JsonParserLogin> result = m_f->login(*m_centre, &loginLink);
    QVERIFY(result);
    m_f->dm()->startLinks(*result);
    m_f->quickReconnects();

    // Warm up, so that what is made once (thread pools, caches) is made.
    for (int i = 0; i < 10; ++i) {
        cycle(i, *result);
        if (QTest::currentTestFailed())
            return;
    }
    QTest::qWait(200);
    const qint64 threadsBefore = statusField("Threads");
    const qint64 rssBefore = statusField("VmRSS");

    const int cycles = qMax(kDefaultCycles, qEnvironmentVariableIntValue("KELVO_SOAK_CYCLES"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < cycles; ++i) {
        cycle(i, *result);
        if (QTest::currentTestFailed())
            return;
    }
    // The last quote sent is what the pool ends with.
    QVERIFY(m_centre->waitForSubscription(m_connection));
    m_centre->sendQuote(m_connection, 1, QStringLiteral("AG"), quote(9999.5f));
    QVERIFY(QTest::qWaitFor([&] { return lastPrice() == 9999.5; }, kKelvoTestPatienceMs));
    QVERIFY(m_f->dm()->loggedIn());
    const qint64 elapsed = timer.elapsed();

    // The centre's three servers, the two links and Qt's own threads: every
    // link thread made in a cycle ends, as soon as it has been scheduled.
    static_cast<void>(
        QTest::qWaitFor([&] { return statusField("Threads") <= threadsBefore + 1; }, kKelvoTestPatienceMs));
    const qint64 threadsAfter = statusField("Threads");
    const qint64 rssAfter = statusField("VmRSS");
    qInfo("%d cycles in %lld ms; threads %lld -> %lld; VmRSS %lld kB -> %lld kB", cycles, elapsed, threadsBefore,
          threadsAfter, rssBefore, rssAfter);
    QVERIFY(threadsAfter >= 0 && threadsAfter <= threadsBefore + 1);
#ifndef __SANITIZE_ADDRESS__
    // What the centre records of the connections grows a little; the links
    // themselves leave nothing behind (16 kB a cycle would be over). Under
    // AddressSanitizer freed blocks wait in quarantine, so the resident size
    // says nothing there; its leak check runs at exit instead.
    QVERIFY2(rssAfter - rssBefore < 3 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(rssAfter - rssBefore)));
#endif

    m_f->dm()->stopLinks();
    m_f->dm()->setLoginLink(nullptr);
    loginLink.reset();
    m_f.reset();
    m_centre.reset();
}

int main(int argc, char* argv[])
{
    tst_DataManagerSoak test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_DataManagerSoak.moc"
