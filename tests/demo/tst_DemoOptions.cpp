/*
 * Feeds argument lists to KelvoDemo_Options::parse and checks its three results: the outcome (Run,
 * Help or Error), the settings it wrote and the text it handed back. A data function fills the
 * columns that the test of the same name fetches, and the test runs once per row. Each run starts
 * from a new shipped() object, so no row sees what an earlier one changed. Answer handling,
 * dropped requests and the queries-first flag have tables of their own because they check other
 * fields than the ports and the interval.
 */
#include "KelvoDemo_Options.h"

#include <QtTest>

// The demonstration centre's command line.
class tst_DemoOptions : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs a private slot as a test, but one ending in _data runs before its namesake to
    // supply the rows. The two names must stay in step when either is changed.
    void arguments_data();
    void arguments();
    void helpNamesAccountsAndPorts();
    void answerOptions_data();
    void answerOptions();
    void dropOptions_data();
    void dropOptions();
    void queriesFirstOption_data();
    void queriesFirstOption();
};

namespace {

// The settings that parse and helpText start from. The ports all differ, so a value written to the
// wrong field shows up in the comparison. Fields not set here, such as update and answerDelaySecs,
// keep what KelvoDemo_Settings starts with. The same numbers are spelled out again in the
// arguments table and the help test, so they must change together.
KelvoDemo_Settings shipped()
{
    KelvoDemo_Settings settings;
    settings.loginPort = 9401;
    settings.registerPort = 9403;
    settings.tradePort = 9402;
    settings.quotePort = 9404;
    settings.chartPort = 9405;
    settings.webPort = 9480;
    settings.quoteIntervalMs = 250;
    settings.visitorName = "guest";
    return settings;
}

} // namespace

void tst_DemoOptions::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The outcome travels as an int, since a column type has to be known to Qt's meta-type system
    // and QCOMPARE wants the same type on both sides. Hence the int() casts in the rows and tests.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QList<int>>("values"); // login, trade, web, interval, quote, chart, register
    QTest::addColumn<QString>("message");
    // The numbers of shipped() in the order of the values column, not in the order they are
    // assigned there: the web port and the interval come third and fourth, the register port last.
    const QList<int> defaults{9401, 9402, 9480, 250, 9404, 9405, 9403};
    QTest::newRow("none") << QStringList{} << int(KelvoDemo_Options::Run) << defaults << "";
    // Covers both spellings, a value as the next argument and a value after "=". Port 0 is
    // accepted as the low end of the range, and the quote and chart ports, not given, stay at 9404
    // and 9405.
    QTest::newRow("ports") << QStringList{"--login-port", "0", "--trade-port=7001", "--web-port", "7002",
                                          "--register-port", "7003"}
                           << int(KelvoDemo_Options::Run) << QList<int>{0, 7001, 7002, 250, 9404, 9405, 7003} << "";
    QTest::newRow("quote and chart-data ports")
        << QStringList{"--quote-port", "7004", "--chart-port=0"} << int(KelvoDemo_Options::Run)
        << QList<int>{9401, 9402, 9480, 250, 7004, 0, 9403} << "";
    QTest::newRow("interval") << QStringList{"--interval", "100"} << int(KelvoDemo_Options::Run)
                              << QList<int>{9401, 9402, 9480, 100, 9404, 9405, 9403} << "";
    QTest::newRow("--help") << QStringList{"--help"} << int(KelvoDemo_Options::Help) << defaults << "Usage:";
    QTest::newRow("-h") << QStringList{"-h"} << int(KelvoDemo_Options::Help) << defaults << "Usage:";
    // The same "x" is an error in the next row, where --help is absent. A request for help must
    // therefore be honoured before a bad value ends the parse.
    QTest::newRow("help wins over a bad port")
        << QStringList{"--login-port", "x", "--help"} << int(KelvoDemo_Options::Help) << defaults << "Usage:";
    QTest::newRow("port not a number") << QStringList{"--login-port", "x"} << int(KelvoDemo_Options::Error) << defaults
                                       << "--login-port takes a number from 0 to 65535";
    // 65536 is one past the highest port, so this pins the upper bound itself.
    QTest::newRow("port too large") << QStringList{"--web-port", "65536"} << int(KelvoDemo_Options::Error) << defaults
                                    << "--web-port takes a number from 0 to 65535";
    QTest::newRow("negative port") << QStringList{"--trade-port=-1"} << int(KelvoDemo_Options::Error) << defaults
                                   << "--trade-port takes a number";
    QTest::newRow("interval too short") << QStringList{"--interval", "1"} << int(KelvoDemo_Options::Error) << defaults
                                        << "--interval takes a number from 10 to 60000";
    QTest::newRow("unknown option") << QStringList{"--port", "1"} << int(KelvoDemo_Options::Error) << defaults
                                    << "Unknown option 'port'";
    QTest::newRow("missing value") << QStringList{"--login-port"} << int(KelvoDemo_Options::Error) << defaults
                                   << "Missing value after '--login-port'";
    // The values stay at their defaults here. What this row adds is checked through its name at
    // the end of arguments(), so renaming it makes that check expect UpdateNone and fail.
    QTest::newRow("update offer") << QStringList{"--update", "forced"} << int(KelvoDemo_Options::Run) << defaults
                                  << "";
    QTest::newRow("unknown update offer") << QStringList{"--update=later"} << int(KelvoDemo_Options::Error)
                                          << defaults << "--update takes none, newer or forced, not \"later\"";
    // 9401 would do as a port number, but with no option in front of it parse must refuse it
    // instead of guessing which port is meant.
    QTest::newRow("stray argument") << QStringList{"9401"} << int(KelvoDemo_Options::Error) << defaults
                                    << "unexpected argument \"9401\"";
}

void tst_DemoOptions::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(QList<int>, values);
    QFETCH(QString, message);
    KelvoDemo_Settings settings = shipped();
    QString text;
    // parse expects the program name as the first entry, as in an application's own argument list.
    // Without it the first real argument would take that place; the rows hold only what follows
    // the name.
    QCOMPARE(int(KelvoDemo_Options::parse(QStringList{"KelvoDemoCentre"} + arguments, &settings, &text)), outcome);
    QVERIFY2(text.contains(message), qPrintable(text));
    if (outcome != KelvoDemo_Options::Run)
        QVERIFY(!text.isEmpty());
    // Only a run takes the values; nothing changes otherwise.
    QCOMPARE((QList<int>{settings.loginPort, settings.tradePort, settings.webPort, settings.quoteIntervalMs,
                         settings.quotePort, settings.chartPort, settings.registerPort}),
             values);
    // The expected offer hangs on the row's name instead of a column. Comparing with a QByteArray
    // compares the characters; two plain char pointers would compare addresses.
    QCOMPARE(int(settings.update), int(QTest::currentDataTag() == QByteArray("update offer")
                                           ? KelvoDemo_Settings::UpdateForced
                                           : KelvoDemo_Settings::UpdateNone));
}

void tst_DemoOptions::helpNamesAccountsAndPorts()
{
    // The default ports in the help come from the settings passed in, so the numbers looked for
    // below are those of shipped().
    const QString help = KelvoDemo_Options::helpText(shipped());
    // The phrase looked for doubles as the failure message, so a failing run names the first one
    // missing.
    for (const char* expected :
         {"demo / demo123", "visitor guest", "default 9401", "default 9402", "default 9403", "default 9404",
          "default 9405", "default 9480", "check code 123456", "SIGTERM"})
        QVERIFY2(help.contains(QLatin1String(expected)), expected);
}

void tst_DemoOptions::answerOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("swallowed");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<int>("delay");
    // How an error message starts.
    QTest::addColumn<QString>("error");
    // What "all" stands for. QStringList equality minds the order, so these names must be listed
    // in the order in which parse stores them.
    const QStringList all{"add_order", "del_order", "update_position", "delivery"};
    const QString swallowError
        = QStringLiteral("--swallow-answers takes all or some of add_order,del_order,update_position,delivery");
    const QString holdError
        = QStringLiteral("--hold-answers takes all or some of add_order,del_order,update_position,delivery");
    QTest::newRow("none by default") << QStringList{} << int(KelvoDemo_Options::Run) << QStringList{} << QStringList{}
                                     << 30 << QString();
    QTest::newRow("all") << QStringList{"--swallow-answers", "all"} << int(KelvoDemo_Options::Run) << all
                         << QStringList{} << 30 << QString();
    QTest::newRow("some") << QStringList{"--swallow-answers=del_order,delivery"} << int(KelvoDemo_Options::Run)
                          << QStringList{"del_order", "delivery"} << QStringList{} << 30 << QString();
    // One unfit name spoils the whole list: del_order alone would pass, but load_userinfo beside
    // it makes parse return Error.
    QTest::newRow("a request without an awaited answer")
        << QStringList{"--swallow-answers", "del_order,load_userinfo"} << int(KelvoDemo_Options::Error) << QStringList{}
        << QStringList{} << 30 << swallowError;
    QTest::newRow("empty") << QStringList{"--swallow-answers", ""} << int(KelvoDemo_Options::Error) << QStringList{}
                           << QStringList{} << 30 << swallowError;
    QTest::newRow("held, late by the default")
        << QStringList{"--hold-answers", "add_order"} << int(KelvoDemo_Options::Run) << QStringList{}
        << QStringList{"add_order"} << 30 << QString();
    // The delay is in seconds. Giving 5 replaces the 30 that the rows without --answer-delay
    // expect.
    QTest::newRow("held, late by the delay given")
        << QStringList{"--hold-answers", "all", "--answer-delay", "5"} << int(KelvoDemo_Options::Run) << QStringList{}
        << all << 5 << QString();
    // Holding and swallowing are kept in separate lists, so each option must fill its own and
    // leave the other alone.
    QTest::newRow("held and swallowed") << QStringList{"--hold-answers", "add_order", "--swallow-answers", "del_order"}
                                        << int(KelvoDemo_Options::Run) << QStringList{"del_order"}
                                        << QStringList{"add_order"} << 30 << QString();
    QTest::newRow("held, a request without an awaited answer")
        << QStringList{"--hold-answers", "login"} << int(KelvoDemo_Options::Error) << QStringList{} << QStringList{}
        << 30 << holdError;
    // The hold option is good by itself; 4000 lies above the limit of 3600, and that alone must
    // turn the outcome into Error.
    QTest::newRow("a delay out of range")
        << QStringList{"--hold-answers", "add_order", "--answer-delay=4000"} << int(KelvoDemo_Options::Error)
        << QStringList{} << QStringList{} << 30 << QStringLiteral("--answer-delay takes a number from 0 to 3600");
}

void tst_DemoOptions::answerOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(QStringList, swallowed);
    QFETCH(QStringList, held);
    QFETCH(int, delay);
    QFETCH(QString, error);
    KelvoDemo_Settings settings = shipped();
    QString text;
    QCOMPARE(int(KelvoDemo_Options::parse(QStringList{"KelvoDemoCentre"} + arguments, &settings, &text)), outcome);
    // After an error only the start of the text is compared, so the message may go on after it.
    // The lists and the delay in such rows are fillers that are not read.
    if (outcome == KelvoDemo_Options::Error) {
        QVERIFY2(text.startsWith(error), qPrintable(text));
        return;
    }
    QCOMPARE(settings.swallowedAnswers, swallowed);
    QCOMPARE(settings.heldAnswers, held);
    QCOMPARE(settings.answerDelaySecs, delay);
}

void tst_DemoOptions::dropOptions_data()
{
    using Drops = QMap<QString, int>;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<Drops>("drops");
    const QString error = QStringLiteral("--drop-requests takes kinds of add_order,del_order,update_position,delivery");
    QTest::addColumn<QString>("error");
    QTest::newRow("none by default") << QStringList{} << int(KelvoDemo_Options::Run) << Drops{} << QString();
    // A kind without a count means one request: "add_order" is stored as add_order with 1, the
    // same as a count of 1 would give.
    QTest::newRow("the next one of a kind") << QStringList{"--drop-requests", "add_order"}
                                            << int(KelvoDemo_Options::Run) << Drops{{"add_order", 1}} << QString();
    QTest::newRow("counts of two kinds") << QStringList{"--drop-requests=add_order:3,delivery:2"}
                                         << int(KelvoDemo_Options::Run) << Drops{{"add_order", 3}, {"delivery", 2}}
                                         << QString();
    // load_userinfo is refused by --swallow-answers but can be dropped, so the two options do not
    // share one set of names.
    QTest::newRow("account loads") << QStringList{"--drop-requests", "load_userinfo:2"} << int(KelvoDemo_Options::Run)
                                   << Drops{{"load_userinfo", 2}} << QString();
    QTest::newRow("a request without an awaited answer")
        << QStringList{"--drop-requests", "login"} << int(KelvoDemo_Options::Error) << Drops{} << error;
    // A count must be at least 1. Zero is an error, not a way to say that nothing is dropped.
    QTest::newRow("a count of 0") << QStringList{"--drop-requests", "add_order:0"} << int(KelvoDemo_Options::Error)
                                  << Drops{} << error;
    QTest::newRow("a count that is no number")
        << QStringList{"--drop-requests", "add_order:x"} << int(KelvoDemo_Options::Error) << Drops{} << error;
}

void tst_DemoOptions::dropOptions()
{
    using Drops = QMap<QString, int>;
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    // The alias is needed here: QFETCH is a macro, and the comma inside QMap<QString, int> would
    // split it into too many arguments.
    QFETCH(Drops, drops);
    QFETCH(QString, error);
    KelvoDemo_Settings settings = shipped();
    QString text;
    QCOMPARE(int(KelvoDemo_Options::parse(QStringList{"KelvoDemoCentre"} + arguments, &settings, &text)), outcome);
    if (outcome == KelvoDemo_Options::Error) {
        QVERIFY2(text.startsWith(error), qPrintable(text));
        return;
    }
    QCOMPARE(settings.droppedRequests, drops);
}

void tst_DemoOptions::queriesFirstOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("queriesFirst");
    QTest::newRow("in order by default") << QStringList{"--hold-answers", "add_order"} << false;
    // --queries-first is a plain switch that takes no value; being present sets the flag to true.
    QTest::newRow("queries first") << QStringList{"--hold-answers", "add_order", "--queries-first"} << true;
}

void tst_DemoOptions::queriesFirstOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, queriesFirst);
    KelvoDemo_Settings settings = shipped();
    QString text;
    QCOMPARE(int(KelvoDemo_Options::parse(QStringList{"KelvoDemoCentre"} + arguments, &settings, &text)),
             int(KelvoDemo_Options::Run));
    QCOMPARE(settings.queriesFirst, queriesFirst);
    // The help is built from the settings just parsed, so the option must be listed whether the
    // flag is on or off.
    QVERIFY(KelvoDemo_Options::helpText(settings).contains(QStringLiteral("--queries-first")));
}

// Nothing here needs a window, so the test runs on a QCoreApplication and works without a display.
QTEST_GUILESS_MAIN(tst_DemoOptions)

#include "tst_DemoOptions.moc"
