/*
 * Runs the main window's web actions, most directly through execFunc(), and compares the addresses
 * that reach the launcher recorder. login() sets the name, the password and the plug-in's test
 * user flag, and the action fills the placeholders of its address with a port, the name or a token
 * made from them. The same fixture shows that other than web addresses are refused, that name and
 * token stay out of the debug output, and that the user is told when no browser opens. init()
 * builds window and recorder anew for each row, so the recorded list starts empty.
 */
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_SelfConfHelper.h"
#include "KelvoAnalyst_WebviewHelper.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_FakeTrade.h"
#include "KelvoTest_LauncherRecorder.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_PluginFolder.h"
#include "KelvoTest_WaitFor.h"
#include "Md5.h"

#include <QtTest>
#include <memory>

namespace {

// The tokens expected for the name demo and for a visitor with an empty name and password. They
// are written out so that tokens() does not repeat the calculation it checks;
// typedCharactersStayInTheirPlace() shows how one is made.
const QString kDemoToken = QStringLiteral("A6-EC-AE-06-DF-D9-21-47-3B-85-6D-78-6F-A3-35-DF");
const QString kVisitorToken = QStringLiteral("86-5B-7C-11-AF-38-2F-BA-B7-45-29-7E-E6-7E-1B-2A");

} // namespace

// The build's web actions as the dispatcher runs them, opened through a
// launcher recorder, for a user and for a test user of the fake trading
// plug-in.
class tst_WebActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ports_data();
    void ports();
    void userCentreHalves_data();
    void userCentreHalves();
    void tokens_data();
    void tokens();
    void typedCharactersStayInTheirPlace();
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();
    void withoutPluginNoTestUser();
    void noBrowserIsTold_data();
    void noBrowserIsTold();

private:
    void login(const QString& name, const QString& password, bool testUser);
    QStringList opened() const;

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    std::unique_ptr<KelvoTest_PluginFolder> m_plugins;
    std::unique_ptr<KelvoAnalyst_SelfConfHelper> m_actions;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
    std::unique_ptr<KelvoTest_LauncherRecorder> m_launcher;
};

// The plug-in and its flag have to be in place before the window is created, since that is when it
// gets its trade helper. With the flags at 0, as in withoutPluginNoTestUser(), it has none.
void tst_WebActions::init()
{
    m_market.reset(new KelvoTest_MarketFixture);
    QVERIFY(m_market->rebuild());
    m_plugins.reset(new KelvoTest_PluginFolder);
    QVERIFY(m_plugins->add(QStringLiteral("KelvoTradeSystem0.so"), KelvoTest_PluginFolder::FakeTrade));
    m_market->config().flags = F_HAS_TRADE0;
    // Created before the window and destroyed after it, so the web actions are there for the
    // window's whole life.
    m_actions.reset(new KelvoAnalyst_SelfConfHelper);
    m_window.reset(new KelvoAnalystUi_MainWindow);
    QVERIFY(m_window->tradeHelper());
    m_launcher.reset(new KelvoTest_LauncherRecorder);
}

void tst_WebActions::cleanup()
{
    m_launcher.reset();
    m_window.reset();
    m_actions.reset();
    // An instance still registered after m_actions is gone would be carried over into the next
    // row.
    QVERIFY(!KelvoAnalystUi_MainWindow::SelfConfHelper::instance());
    m_plugins.reset();
    m_market.reset();
}

// Nobody is signed in: the actions take name and password from the configuration and the kind of
// user from the fake plug-in. The window must have a trade helper, since it is used here without a
// check; withoutPluginNoTestUser() sets the name directly instead.
void tst_WebActions::login(const QString& name, const QString& password, bool testUser)
{
    m_market->config().userName = name;
    m_market->config().password = password;
    KelvoTest_FakeTrade(m_window->tradeHelper()->root()).setTestUser(testUser);
}

// FullyEncoded keeps escapes such as %26 visible, where the default form of toString() may show
// some characters decoded.
QStringList tst_WebActions::opened() const
{
    QStringList urls;
    for (const QUrl& url : m_launcher->urls)
        urls << url.toString(QUrl::FullyEncoded);
    return urls;
}

// The port put in for %1 depends on page and user: 8099 for the fund flow list in small letters or
// capitals, 8091 for a test user even on that page, and 8090 for another page.
void tst_WebActions::ports_data()
{
    QTest::addColumn<QString>("para");
    QTest::addColumn<bool>("testUser");
    QTest::addColumn<QString>("url");

    const QString flow = QStringLiteral("http://127.0.0.1:%1/user/FundFlowList.aspx");
    QTest::newRow("fund flow list: 8099") << flow << false << "http://127.0.0.1:8099/user/FundFlowList.aspx";
    QTest::newRow("in capitals too") << QStringLiteral("http://127.0.0.1:%1/USER/FUNDFLOWLIST.ASPX") << false
                                     << "http://127.0.0.1:8099/USER/FUNDFLOWLIST.ASPX";
    QTest::newRow("test user: 8091") << flow << true << "http://127.0.0.1:8091/user/FundFlowList.aspx";
    QTest::newRow("any other page: 8090") << QStringLiteral("http://127.0.0.1:%1/reg.aspx") << false
                                          << "http://127.0.0.1:8090/reg.aspx";
    QTest::newRow("no placeholder: as it stands") << QStringLiteral("http://127.0.0.1:9480/user/SupplierRegister.aspx")
                                                  << false << "http://127.0.0.1:9480/user/SupplierRegister.aspx";
}

void tst_WebActions::ports()
{
    QFETCH(QString, para);
    QFETCH(bool, testUser);
    QFETCH(QString, url);
    login(QStringLiteral("demo"), QStringLiteral("demo123"), testUser);
    m_window->execFunc(FUNC_SELFCONF_0, para);
    QCOMPARE(opened(), QStringList{url});
}

// The text before the marker [*** is the address for users, the text after it the one for test
// users. Only the first marker divides, so a second one stays in the test user's address.
void tst_WebActions::userCentreHalves_data()
{
    QTest::addColumn<QString>("para");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("testUser");

    QTest::newRow("A[***B") << "http://a/[***http://b/"
                            << "http://a/"
                            << "http://b/";
    QTest::newRow("no marker: everyone's") << "http://a/"
                                           << "http://a/"
                                           << "http://a/";
    QTest::newRow("A[***B[***C: all after the first") << "http://a/[***http://b/[***C"
                                                       << "http://a/"
                                                       << "http://b/[***C";
}

// Runs the same address text as a user and then as a test user in one window, so the kind of user
// has to be looked up at each run and not kept from the first.
void tst_WebActions::userCentreHalves()
{
    QFETCH(QString, para);
    QFETCH(QString, user);
    QFETCH(QString, testUser);
    login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    m_window->execFunc(FUNC_SELFCONF_2, para);
    login(QStringLiteral("moni01"), QStringLiteral("moni123"), true);
    m_window->execFunc(FUNC_SELFCONF_2, para);
    // Both sides are compared as QUrl, so the brackets in the last row are treated alike in the
    // expected and the opened address.
    QCOMPARE(m_launcher->urls, (QList<QUrl>{QUrl(user), QUrl(testUser)}));
}

// The functions number their placeholders differently: FUNC_SELFCONF_1 takes the name as %1 and
// the token as %2, while FUNC_SELFCONF_0 has the port as %1 and moves name and token to %2 and %3.
void tst_WebActions::tokens_data()
{
    QTest::addColumn<int>("func");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("url");

    const QString page = QStringLiteral("http://127.0.0.1:9480/user/Payment.aspx?logname=%1&pwd=%2&type=1");
    QTest::newRow("demo") << int(FUNC_SELFCONF_1) << "demo"
                          << "demo123" << page.arg(QStringLiteral("demo"), kDemoToken);
    QTest::newRow("visitor: empty name") << int(FUNC_SELFCONF_1) << ""
                                         << "" << page.arg(QString(), kVisitorToken);
    QTest::newRow("code 11: port, name, token")
        << int(FUNC_SELFCONF_0) << "demo"
        << "demo123"
        << QStringLiteral("http://127.0.0.1:8090/r?u=demo&t=") + kDemoToken;
}

void tst_WebActions::tokens()
{
    QFETCH(int, func);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, url);
    login(name, password, false);
    // Starts after login(), so it holds what is written while the action runs.
    KelvoTest_DebugCapture capture;
    m_window->execFunc(func, func == FUNC_SELFCONF_0
                                 ? QStringLiteral("http://127.0.0.1:%1/r?u=%2&t=%3")
                                 : QStringLiteral("http://127.0.0.1:9480/user/Payment.aspx?logname=%1&pwd=%2&type=1"));
    QCOMPARE(opened(), QStringList{url});
    QVERIFY(!capture.text().contains(name.isEmpty() ? kVisitorToken : kDemoToken));
}

// The name carries two traps: & would begin a new query parameter, and %2 looks like the token's
// placeholder. If name and token were put in one after the other, the token would also land inside
// the name.
void tst_WebActions::typedCharactersStayInTheirPlace()
{
    const QString name = QStringLiteral("a&b%2");
    login(name, QStringLiteral("x#y"), false);
    m_window->execFunc(FUNC_SELFCONF_1, QStringLiteral("http://127.0.0.1/p?logname=%1&pwd=%2"));
    // The inner digest is made of the password alone, the outer one of the name followed by that
    // digest. The name goes in as typed, not in its encoded form.
    const QString token = md5HexDashed(name + md5HexDashed(QStringLiteral("x#y")));
    // & becomes %26 and % becomes %25, so a&b%2 turns into a%26b%252.
    QCOMPARE(opened(), QStringList{QStringLiteral("http://127.0.0.1/p?logname=a%26b%252&pwd=") + token});
    QCOMPARE(QUrlQuery(m_launcher->urls.at(0)).queryItemValue(QStringLiteral("logname"), QUrl::FullyDecoded), name);
}

void tst_WebActions::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QString>("para");
    QTest::newRow("file") << "file:///etc/passwd?%1%2";
    QTest::newRow("script") << "javascript:alert('%2')";
    QTest::newRow("no scheme") << "user/Payment.aspx?logname=%1&pwd=%2";
}

// Each address goes through the function that fills in name and token and through the one that
// picks a half. A refusal must leave some trace in the debug output, but neither the name nor the
// token.
void tst_WebActions::onlyWebAddressesOpen()
{
    QFETCH(QString, para);
    login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    KelvoTest_DebugCapture capture;
    m_window->execFunc(FUNC_SELFCONF_1, para);
    m_window->execFunc(FUNC_SELFCONF_2, para);
    QVERIFY(m_launcher->urls.isEmpty());
    QVERIFY(!capture.text().isEmpty());
    QVERIFY(!capture.text().contains(kDemoToken));
    QVERIFY(!capture.text().contains(QLatin1String("demo")));
}

void tst_WebActions::withoutPluginNoTestUser()
{
    // A window keeps the trade helper it was created with, so new flags need a new window. The old
    // one goes first, so that two never exist together.
    m_window.reset();
    m_market->config().flags = 0;
    m_window.reset(new KelvoAnalystUi_MainWindow);
    QVERIFY(!m_window->tradeHelper());
    // The same name belongs to the test user in userCentreHalves(). Without the plug-in it counts
    // as an ordinary user and gets the half before the marker and port 8090.
    m_market->config().userName = QStringLiteral("moni01");
    m_window->execFunc(FUNC_SELFCONF_2, QStringLiteral("http://a/[***http://b/"));
    m_window->execFunc(FUNC_SELFCONF_0, QStringLiteral("http://a:%1/"));
    QCOMPARE(opened(), (QStringList{"http://a/", "http://a:8090/"}));
}

void tst_WebActions::noBrowserIsTold_data()
{
    // A title button's function, or 0 for a link of the information page.
    QTest::addColumn<int>("func");
    QTest::addColumn<QString>("para");
    QTest::addColumn<int>("outcome");
    // All the actions get this one address, although they fill its placeholders differently; the
    // test looks at whether a page was opened and not at which.
    const QString page = QStringLiteral("http://127.0.0.1:9480/user/Login.aspx?logname=%1&pwd=%2");
    const struct
    {
        const char* name;
        int func;
    } actions[] = {
        {"registration page", FUNC_SELFCONF_0}, {"payment page", FUNC_SELFCONF_1},
        {"user centre", FUNC_SELFCONF_2},       {"page the dispatcher opens", FUNC_OPEN_URL},
        {"information page's link", 0},
    };
    // Five actions with three outcomes each make 15 rows. The two failing outcomes must end in the
    // same message.
    for (const auto& action : actions) {
        QTest::addRow("%s: no opener program", action.name)
            << action.func << page << int(KelvoTest_LauncherRecorder::NotTaken);
        QTest::addRow("%s: the opener finds no browser", action.name)
            << action.func << page << int(KelvoTest_LauncherRecorder::GivesUp);
        QTest::addRow("%s: opened", action.name) << action.func << page << int(KelvoTest_LauncherRecorder::Opens);
    }
}

void tst_WebActions::noBrowserIsTold()
{
    QFETCH(int, func);
    QFETCH(QString, para);
    QFETCH(int, outcome);
    login(QStringLiteral("demo"), QStringLiteral("demo123"), false);
    m_launcher->outcome = KelvoTest_LauncherRecorder::Outcome(outcome);
    KelvoTest_MessageBoxRecorder boxes;
    if (func) {
        m_window->execFunc(func, para);
    } else {
        // The helper ends with this block, before the wait below, so a message that comes later
        // must not need it.
        KelvoAnalyst_WebviewHelper links(m_window.get());
        links.slot_LinkClicked(QUrl(para));
    }
    // The attempt is recorded whatever its outcome, and there is just one: a failure is not
    // followed by a second try.
    QCOMPARE(m_launcher->urls.size(), 1);
    if (outcome == KelvoTest_LauncherRecorder::Opens) {
        // The wait gives an unwanted box time to appear. Without the return, the comparison below
        // would wait for a message that must not come.
        QTest::qWait(50);
        QCOMPARE(boxes.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList{KelvoPlatform_Launcher::notOpenedText()},
                              kKelvoTestPatienceMs);
    // Over the window the action came from.
    QCOMPARE(boxes.boxes().first().parent, m_window.get());
}

// The test object holds only null pointers when it is handed over; window and recorders are
// created in init(), during the call below.
int main(int argc, char* argv[])
{
    tst_WebActions test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_WebActions.moc"
