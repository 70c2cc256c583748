/*
 * Runs the demonstration centre as a child process and judges it from outside, by its exit code,
 * its two output streams, its sockets and its entry in /proc. Centre starts the program and
 * gathers what it prints; the port numbers the tests dial are mostly parsed from that text, so
 * started() has to be checked before port() is relied on. exchange() is the blocking request and
 * reply beneath the login, quote, chart and HTTP checks of the later tests. Tests of a refused
 * start use a plain QProcess instead, because there the program has to end by itself.
 */
#include "GbkCodec.h"
#include "KelvoTest_WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>
#include <csignal>

// The demonstration centre as the program KelvoDemoCentre: its command
// line, a clean stop on a signal, a taken port, the build's own ports, and
// its resident size over a soak of clients coming and going
// (KELVO_DEMO_SOAK_SECS seconds, 6 by default).
class tst_DemoCentreProcess : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void stopsOnSignal_data();
    void stopsOnSignal();
    void takenPortIsNamed_data();
    void takenPortIsNamed();
    void servesTheBuildsOwnPorts();
    void sizeStaysFlat();
};

namespace {

const QString kProgram = QStringLiteral(KELVO_BIN_DIR "/KelvoDemoCentre");
// Port 0 lets the system pick a free port, so runs don't collide on these four; the numbers
// actually taken are read back through Centre::port().
const QStringList kFreePorts{"--login-port", "0", "--register-port", "0", "--trade-port", "0", "--web-port", "0"};

// The centre, started and waited for until it names its ports.
class Centre
{
public:
    // Returns in every case: when the ready line came, when the process ended early, or when the
    // patience ran out. It reports nothing itself, so a test asks started() next.
    explicit Centre(const QStringList& arguments)
    {
        // Under AddressSanitizer freed memory waits in a quarantine, which
        // would read as growth; other builds ignore the setting.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Appended after the caller's own value, which keeps its other settings while these two
        // win, as the last mention of an option counts.
        environment.insert("ASAN_OPTIONS",
                           environment.value("ASAN_OPTIONS")
                               + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
        m_process.setProcessEnvironment(environment);
        m_process.start(kProgram, arguments);
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // Added to what came before, since the phrase may arrive split over two reads.
                // port() searches this same buffer, so the centre has to print its ports no later
                // than the phrase waited for here.
                m_out += m_process.readAllStandardOutput();
                return m_out.contains("Log in as") || m_process.state() == QProcess::NotRunning;
            },
            kKelvoTestPatienceMs));
    }
    ~Centre()
    {
        // A failed QVERIFY returns from the test early, and this still ends the child, so no
        // centre is left holding its ports. kill() gives it no chance to stop in order;
        // stopsOnSignal() covers that.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kKelvoTestPatienceMs);
        }
    }

    bool started() const { return m_out.contains("Log in as"); }
    quint16 port(const char* name) const
    {
        // The first place where the name is followed by a space and digits wins: "login 9401"
        // gives 9401. A name not found gives 0. The name goes into the pattern unescaped, so it
        // must hold no special characters.
        const QRegularExpression pattern(QStringLiteral("%1 (\\d+)").arg(QLatin1String(name)));
        return quint16(pattern.match(QString::fromLocal8Bit(m_out)).captured(1).toUInt());
    }
    QProcess& process() { return m_process; }
    // Reads again before returning, so lines printed after the start, such as the farewell on a
    // signal, are included.
    QByteArray output()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

// Both values go into the JSON unescaped, so they must be free of quotes and backslashes. The
// password fills %1 and the user %2, the reverse of the parameter order.
QByteArray loginRequest(const QString& user, const QString& password)
{
    return QStringLiteral("{\"cmd\":102,\"UID\":-1,\"SID\":888,\"para\":{\"password\":\"%1\",\"username\":\"%2\","
                          "\"machineType\":0,\"userType\":3}}\r\n\r\n")
        .arg(password, user)
        .toLatin1();
}

// Sends `request` and reads until `done` holds for what came back.
QByteArray exchange(quint16 port, const QByteArray& request, const std::function<bool(const QByteArray&)>& done)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // No connection looks the same to the caller as no answer: empty bytes, which the callers'
    // checks then refuse.
    if (!socket.waitForConnected(kKelvoTestPatienceMs))
        return QByteArray();
    socket.write(request);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // `done` is asked before anything has been read, so it must cope with empty bytes.
    while (!done(answer) && timer.elapsed() < kKelvoTestPatienceMs) {
        // Waits in slices of 200 ms: a quiet but open connection is tried again until the patience
        // runs out, a closed one ends the loop at once.
        if (socket.waitForReadyRead(200))
            answer += socket.readAll();
        else if (socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    return answer;
}

bool hasMessage(const QByteArray& bytes)
{
    return bytes.contains("\r\n\r\n");
}

QJsonObject firstMessage(const QByteArray& bytes)
{
    // QJsonDocument takes UTF-8 only, hence the way through Unicode. Without a blank line
    // indexOf() gives -1 and left() keeps all the bytes; text that doesn't parse gives an empty
    // object.
    const QString text = GbkCodec::toUnicode(bytes.left(bytes.indexOf("\r\n\r\n")));
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QByteArray httpGet(quint16 port, const QByteArray& target)
{
    // The condition never holds, so reading goes on until the server closes, as the request asks
    // it to. The result holds the status line and headers as well as the body.
    return exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                    [](const QByteArray&) { return false; });
}

// Gives -1 when the process is gone or its status has no VmRSS line.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:" is six characters long: "VmRSS:   5120 kB" is cut to "5120 kB" and gives 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

void tst_DemoCentreProcess::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("Accounts: demo / demo123") << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray()
                                    << QByteArray("Unknown option 'bogus'");
    // 70000 is past the 16-bit range and would wrap to 4464 if it were merely cut down.
    QTest::newRow("bad port") << QStringList{"--login-port", "70000"} << 2 << QByteArray()
                              << QByteArray("--login-port takes a number from 0 to 65535");
}

void tst_DemoCentreProcess::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QProcess process;
    process.start(kProgram, arguments);
    // Also fails if the program keeps serving instead of refusing its arguments.
    QVERIFY(process.waitForFinished(kKelvoTestPatienceMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray stdOut = process.readAllStandardOutput();
    const QByteArray stdErr = process.readAllStandardError();
    // An empty expected text is contained in any output, so an empty cell in the table checks
    // nothing about that stream.
    QVERIFY2(stdOut.contains(out), stdOut.constData());
    QVERIFY2(stdErr.contains(err), stdErr.constData());
}

void tst_DemoCentreProcess::stopsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_DemoCentreProcess::stopsOnSignal()
{
    QFETCH(int, signalNumber);
    Centre centre(kFreePorts);
    QVERIFY2(centre.started(), centre.output().constData());
    // A client is logged in and quotes are flowing when the signal comes.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, centre.port("login"));
    QVERIFY(client.waitForConnected(kKelvoTestPatienceMs));
    client.write(loginRequest("demo", "demo123"));
    // Waiting for the first bytes makes sure the centre has taken up this client before the signal
    // goes out.
    QVERIFY(client.waitForReadyRead(kKelvoTestPatienceMs));
    QTcpSocket quotes;
    quotes.connectToHost(QHostAddress::LocalHost, centre.port("quotes"));
    QVERIFY(quotes.waitForConnected(kKelvoTestPatienceMs));
    quotes.write("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"1\"}]}\r\n\r\n");
    QVERIFY(quotes.waitForReadyRead(kKelvoTestPatienceMs));

    ::kill(pid_t(centre.process().processId()), signalNumber);
    QVERIFY(centre.process().waitForFinished(kKelvoTestPatienceMs));
    // A process that dies of the signal itself counts as CrashExit, so a normal exit with code 0
    // shows that the centre caught it and left by its own path.
    QCOMPARE(centre.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(centre.process().exitCode(), 0);
    QVERIFY(centre.output().contains("KelvoDemoCentre stopped."));
    // The socket notices the close only while events are processed, which qWaitFor() does.
    QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, kKelvoTestPatienceMs));
}

void tst_DemoCentreProcess::takenPortIsNamed_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("server");
    // Whether the program learns the port from the centre, or dials the one
    // its Configs.xml names.
    QTest::addColumn<bool>("announced");
    QTest::newRow("login: named by Configs.xml") << "--login-port" << "login server" << false;
    QTest::newRow("registration: named by Configs.xml") << "--register-port" << "registration server" << false;
    QTest::newRow("quotes: announced at login") << "--quote-port" << "quote server" << true;
    QTest::newRow("chart data: announced at login") << "--chart-port" << "chart-data server" << true;
    QTest::newRow("trade: announced in the server list") << "--trade-port" << "trade server" << true;
    QTest::newRow("web: named by Configs.xml") << "--web-port" << "web server" << false;
}

void tst_DemoCentreProcess::takenPortIsNamed()
{
    QFETCH(QString, option);
    QFETCH(QString, server);
    QFETCH(bool, announced);
    QTcpServer taken;
    // Held until the test returns, so the centre is sure to find this port in use.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(taken.serverPort());
    QStringList arguments;
    // All six ports are set, the others to 0, so only the one under test can clash, even with
    // another centre running on the machine.
    for (const char* each : {"--login-port", "--register-port", "--quote-port", "--chart-port", "--trade-port",
                             "--web-port"})
        arguments << QLatin1String(each) << (option == QLatin1String(each) ? port : QStringLiteral("0"));
    QProcess process;
    process.start(kProgram, arguments);
    QVERIFY(process.waitForFinished(kKelvoTestPatienceMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Code 1 sets a port that can't be had apart from the 2 of a wrong command line.
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("the %1 cannot listen on 127.0.0.1:%2").arg(server, port)), qPrintable(err));
    QVERIFY2(err.contains("is another centre running?"), qPrintable(err));
    // What moves it, and whether the program follows.
    QVERIFY2(err.contains(QStringLiteral("move the %1 with %2 <port>").arg(server, option)), qPrintable(err));
    // Just one of the two explanations may appear, the one that fits this port.
    QCOMPARE(err.contains("the program learns the port from the centre"), announced);
    QCOMPARE(err.contains("the program dials the port its Configs.xml names"), !announced);
    // Nothing on standard output: it never said it is ready.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void tst_DemoCentreProcess::servesTheBuildsOwnPorts()
{
    // Without arguments the centre takes its fixed ports, so this test needs them free on the
    // machine.
    Centre centre({});
    QVERIFY2(centre.started(), centre.output().constData());
    QCOMPARE(centre.port("login"), quint16(9401));
    QCOMPARE(centre.port("web"), quint16(9480));
    QCOMPARE(centre.port("trade"), quint16(9402));
    QCOMPARE(centre.port("registration"), quint16(9403));
    // The build logs in to the market data as its visitor.
    const QJsonObject reply = firstMessage(exchange(9401, loginRequest("guest", "guest"), hasMessage));
    // The default of -1 keeps a missing "rst" from passing as the 0 of success.
    QCOMPARE(reply.value("rst").toInt(-1), 0);
    QCOMPARE(reply.value("para").toObject().value("PPort").toInt(), int(centre.port("quotes")));
    const QByteArray version = httpGet(9480, "/trade/version.xml");
    // Follows the chain a client would: the version file names SvrConfig.xml, and that names the
    // trade port checked above.
    QVERIFY2(version.contains("<ConfigUrl>http://127.0.0.1:9480/trade/SvrConfig.xml</ConfigUrl>"), version.constData());
    QVERIFY(httpGet(9480, "/trade/SvrConfig.xml").contains("<Port>9402</Port>"));
}

void tst_DemoCentreProcess::sizeStaysFlat()
{
    const int asked = qEnvironmentVariableIntValue("KELVO_DEMO_SOAK_SECS");
    // Unset, unreadable, zero or negative gives 6 seconds; 1 is raised to 2.
    const int seconds = asked > 0 ? qMax(2, asked) : 6;
    Centre centre(kFreePorts + QStringList{"--interval", "20"});
    QVERIFY2(centre.started(), centre.output().constData());
    const qint64 pid = centre.process().processId();
    const quint16 loginPort = centre.port("login");
    const quint16 quotePort = centre.port("quotes");
    const quint16 chartPort = centre.port("chart data");
    const quint16 webPort = centre.port("web");
    // The loop picks from these by cycles % 5, so the divisor has to change with the list.
    const char* const periods[] = {"M1", "H4", "D1", "MN", "S1"};

    // One client of each kind connects, is answered and leaves, over and
    // over; the first third of the time warms up.
    QElapsedTimer timer;
    timer.start();
    qint64 warm = -1;
    int cycles = 0;
    while (timer.elapsed() < seconds * 1000) {
        // Taken once, at the first cycle begun after a third of the time: past 2000 ms of a 6
        // second soak. A failed reading leaves -1 and is tried again in the next cycle.
        if (warm < 0 && timer.elapsed() > seconds * 1000 / 3)
            warm = residentKiB(pid);
        const QJsonObject login = firstMessage(exchange(loginPort, loginRequest("demo", "demo123"), hasMessage));
        QCOMPARE(login.value("rst").toInt(-1), 0);
        // Quotes keep coming, so the reading stops by size instead of at an end of message.
        const QByteArray quotes = exchange(quotePort, "{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"1\"}]}\r\n\r\n",
                                           [](const QByteArray& bytes) { return bytes.size() > 2000; });
        QVERIFY(quotes.size() > 2000);
        const QByteArray request = QStringLiteral("{\"cmdCode\":\"7002\",\"marketID\":2,\"mpCode\":\"ZN\","
                                                  "\"mpName\":\"mpName\",\"time\":\"%1\"}\r\n\r\n")
                                       .arg(QLatin1String(periods[cycles % 5]))
                                       .toLatin1();
        const QByteArray history = exchange(chartPort, request, [](const QByteArray& bytes) {
            // Complete once 36 bytes and the 32-byte records counted at offset 32 are there: a
            // count of 100 needs 36 + 3200 = 3236. The first comparison guards the read of the
            // count.
            return bytes.size() >= 36 && bytes.size() >= 36 + 32 * qFromLittleEndian<quint16>(bytes.constData() + 32);
        });
        QVERIFY(history.size() > 36);
        QVERIFY(httpGet(webPort, "/trade/version.xml").contains("ConfigVersion"));
        ++cycles;
    }
    const qint64 end = residentKiB(pid);
    qDebug() << cycles << "cycles; resident" << warm << "KiB after warming up," << end << "KiB at the end";
    QVERIFY(warm > 0 && end > 0);
    // At least 21 cycles, so each of the five periods was asked four times or more.
    QVERIFY(cycles > 20);
    // The limit is on the total growth, however long the soak: 20480 to 21000 KiB passes, 20480 to
    // 21504 fails. Over a longer soak a smaller leak per cycle is enough to fail.
    QVERIFY2(end - warm < 1024, qPrintable(QStringLiteral("%1 -> %2 KiB").arg(warm).arg(end)));
    QVERIFY(centre.process().state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_DemoCentreProcess)

#include "tst_DemoCentreProcess.moc"
