#include "DataManagerFixture.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"
#include "tMerp.h"

#include <QProcess>
#include <QtTest>

// The demonstration centre as a process, stopped and started again while a
// data manager is logged in to it: the quote and chart-data links find the
// centre again on the ports announced at login.
class tst_CentreRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void quotesFlowAgainAfterARestart();

private:
    bool startCentre();
    void stopCentre();

    QStringList m_arguments;
    QProcess m_centre;
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_link;
};

void tst_CentreRestart::initTestCase()
{
    // Login, registration, trade and web ports of the test's own; quote and
    // chart-data ports left to the centre's fixed defaults would meet a
    // centre the user runs, so they are given too, as a user may.
    QList<quint16> ports;
    while (ports.size() < 6) {
        const quint16 port = KelvoTest_TcpServer::unusedPort();
        if (!ports.contains(port))
            ports << port;
    }
    m_arguments = QStringList{"--login-port", QString::number(ports[0]), "--quote-port", QString::number(ports[1]),
                              "--chart-port", QString::number(ports[2]), "--trade-port", QString::number(ports[3]),
                              "--web-port",   QString::number(ports[4]), "--register-port", QString::number(ports[5]),
                              "--interval",   "50"};
}

void tst_CentreRestart::cleanup()
{
    // After a failed check the link is still here; it goes while the
    // application can still end its thread.
    m_link.reset();
    stopCentre();
}

bool tst_CentreRestart::startCentre()
{
    m_centre.start(QStringLiteral(KELVO_BIN_DIR "/KelvoDemoCentre"), m_arguments);
    QByteArray said;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            said += m_centre.readAllStandardOutput();
            return said.contains("Log in as") || m_centre.state() == QProcess::NotRunning;
        },
        kKelvoTestPatienceMs));
    return said.contains("Log in as");
}

void tst_CentreRestart::stopCentre()
{
    if (m_centre.state() == QProcess::NotRunning)
        return;
    m_centre.terminate();
    if (!m_centre.waitForFinished(kKelvoTestPatienceMs))
        m_centre.kill();
    m_centre.waitForFinished(kKelvoTestPatienceMs);
}

void tst_CentreRestart::quotesFlowAgainAfterARestart()
{
    QVERIFY(startCentre());
    DataManagerFixture f;
    m_link.reset(new KelvoAnalyst_LoginInterface);
    f.dm()->setLoginLink(m_link.get());
    KelvoTest_SignalWaiter results(m_link.get(), &KelvoAnalyst_LoginInterface::signal_LoginEnd);
    m_link->setLoginRequest(QStringLiteral("demo"), QStringLiteral("demo123"));
    m_link->start(QStringLiteral("127.0.0.1"), short(m_arguments.at(1).toUShort()));
    QVERIFY(results.wait(1, kKelvoTestPatienceMs));
    const auto result = results.at(0).value(0).value<QSharedPointer<KelvoAnalyst_JsonParserLogin>>();
    QVERIFY(result);
    QCOMPARE(result->status, 0);
    f.dm()->startLinks(*result);
    tMerp* cu = f.pool()->findMerp(2, QStringLiteral("CU"));
    QVERIFY(cu);
    const auto quotesMove = [cu](int timeoutMs) {
        const double first = cu->lastPrice();
        return QTest::qWaitFor([&] { return cu->lastPrice() > 0 && cu->lastPrice() != first; }, timeoutMs);
    };
    QVERIFY(quotesMove(kKelvoTestPatienceMs));
    QTRY_VERIFY_WITH_TIMEOUT(f.dm()->chartLink()->isConnected(), kKelvoTestPatienceMs);

    // The centre goes; the links notice and count down to their next try.
    stopCentre();
    QTRY_VERIFY_WITH_TIMEOUT(!f.dm()->quoteLink()->isConnected(), kKelvoTestPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.dm()->chartLink()->isConnected(), kKelvoTestPatienceMs);

    // Back on its ports: quotes flow again within a reconnection or two.
    QVERIFY(startCentre());
    QTRY_VERIFY_WITH_TIMEOUT(f.dm()->quoteLink()->isConnected(), kKelvoTestPatienceMs);
    QVERIFY(quotesMove(kKelvoTestPatienceMs));
    QTRY_VERIFY_WITH_TIMEOUT(f.dm()->chartLink()->isConnected(), kKelvoTestPatienceMs);

    f.dm()->stopLinks();
    f.dm()->setLoginLink(nullptr);
    m_link->stop();
    m_link.reset();
}

int main(int argc, char* argv[])
{
    tst_CentreRestart test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_CentreRestart.moc"
