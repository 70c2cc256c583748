/*
 * Drives the login dialog through real clicks and key presses and checks what reaches a loopback
 * login server, the fake trading plug-in, the message boxes and the stored configuration. For each
 * data row init() builds the server, plug-in folder, data manager fixture and box recorder, then
 * configure() adds a main window and a shown dialog for a set of flags. Tests that need other
 * flags call configure() again before they type or click. With trading on, a user login has two
 * stages: the centre must answer first, then the plug-in, whose answer the test emits by hand.
 * cleanup() takes everything down in dependency order.
 */
#include "DataManagerFixture.h"
#include "GbkCodec.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_MainWindow_TradeHelper.h"
#include "KelvoAnalystUi_UpdateDlg.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_FakeTrade.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_PluginFolder.h"
#include "KelvoTest_QueuedCallCatcher.h"
#include "KelvoTest_ReadTrap.h"
#include "KelvoTest_WaitFor.h"
#include "QProgressIndicator.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const char kUserPassword[] = "Pw-secret-7";
const char kVisitorPassword[] = "guest-Secret-9";

// Gives the form a password takes on the wire under F_USE_MD5_LOGIN: the MD5 of its GBK bytes as
// 32 lowercase hex digits. The encoding matters for Chinese passwords, whose UTF-8 bytes would
// hash to something else.
QString digest(const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(GbkCodec::fromUnicode(password), QCryptographicHash::Md5).toHex());
}

// Reduces the plug-in's recorded commands to their codes in the order received, so that one
// comparison proves both which commands came and that no others did. The arguments are dropped;
// tests that care read them from commands().
QList<int> commandCodes(const KelvoTest_FakeTrade& trade)
{
    QList<int> codes;
    for (const KelvoTest_FakeTrade::Command& command : trade.commands())
        codes << command.cmd;
    return codes;
}

} // namespace

// The login dialog against a loopback centre, with the main window as the
// data manager's UI and the fake trading plug-in bound when trading is on.
class tst_Login : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginRoad_data();
    void loginRoad();
    void passwordForms_data();
    void passwordForms();
    void failures_data();
    void failures();
    void stalledServerCanBeCancelledAndLoginAgain();
    void inputChecks_data();
    void inputChecks();
    void cancelWaitsBeforeIdle();
    void lateTradeAnswersStartNothing_data();
    void lateTradeAnswersStartNothing();
    void tradeAnswerForAnotherDialogIsIgnored();
    void keypadEnterAndReturnLogIn_data();
    void keypadEnterAndReturnLogIn();
    void enterWhileLoggingInDoesNothing();
    void keysBeforeTheFirstActivationReachTheEdits();
    void buttonsByFlags_data();
    void buttonsByFlags();
    void loginReasonReadsNothing_data();
    void loginReasonReadsNothing();
    void formTexts();
    void demoAccountFillsTheEdits_data();
    void demoAccountFillsTheEdits();
    void hiddenKeySequence_data();
    void hiddenKeySequence();
    void newLoginDropsTheRunningOne();
    void linkTheServerEndsGoes();
    void requiredUpdateStartsNoLink_data();
    void requiredUpdateStartsNoLink();

private:
    // A port of 0 means the loopback centre's own login port; another value sends the dialog
    // elsewhere, as the refused-port case in failures() does.
    void configure(unsigned int flags, quint16 port = 0);
    void type(const QString& name, const QString& password);
    // The pointer belongs to the current dialog. configure() and m_dialog.reset() replace that
    // dialog, so fetch the form anew each time instead of keeping it.
    Ui_KelvoAnalystUi_Login* form() const { return m_dialog->form(); }
    bool waitForState(int state, int timeoutMs = kKelvoTestPatienceMs) const;
    bool linksStarted() const;
    KelvoTest_FakeTrade fake() const;

    std::unique_ptr<KelvoTest_PluginFolder> m_plugins;
    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_Login> m_dialog;
    // Held by value, not rebuilt by init(): QtTest calls a _data slot before init() runs for its
    // rows, and loginReasonReadsNothing_data() already needs the trap's texts then.
    KelvoTest_ReadTrap m_trap;
};

// Runs before each data row. A failed QVERIFY here makes QtTest skip the test body, but cleanup()
// needs m_f, so the fixture is expected to exist by the end.
void tst_Login::init()
{
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->addMarket(1, QStringLiteral("现货"), {QStringLiteral("AG"), QStringLiteral("AU")});
    // Tests that don't change the server's answer find 42 as config().userId after a login. Those
    // that log in again use other ids, such as 9 or 3, to prove which answer was taken.
    m_centre->answerLogins(42);
    m_plugins.reset(new KelvoTest_PluginFolder);
    QVERIFY(m_plugins->add(QStringLiteral("KelvoTradeSystem0.so"), KelvoTest_PluginFolder::FakeTrade));
    QVERIFY(m_plugins->add(QStringLiteral("KelvoTradeSystem1.so"), KelvoTest_PluginFolder::FakeTrade));
    m_f.reset(new DataManagerFixture);
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    // Each test starts without flags, with the dialog shown and active; tests like formTexts() and
    // inputChecks() rely on this and never call configure() themselves.
    configure(0);
}

// Undoes init() from the top down: the dialog and window go first because they use the data
// manager, then its links, then the fixture, and only after that the servers and plug-in files
// that these were using.
void tst_Login::cleanup()
{
    m_dialog.reset();
    m_window.reset();
    m_f->dm()->stopLinks();
    m_f->dm()->setLoginLink(nullptr);
    // Links deleted later go now.
    QTest::qWait(20);
    m_boxes.reset();
    m_f.reset();
    m_centre.reset();
    m_plugins.reset();
}

// Wraps the plug-in object of the current main window, or null when there is no window or trade
// helper. It is made afresh on each call because configure() replaces the window, and a kept
// wrapper would point at the old one.
KelvoTest_FakeTrade tst_Login::fake() const
{
    KelvoAnalystUi_MainWindow::TradeHelper* helper = m_window ? m_window->tradeHelper() : nullptr;
    return KelvoTest_FakeTrade(helper ? helper->root() : nullptr);
}

// A new main window (binding the fake plug-in when the flags enable trading)
// and a new dialog for the flags.
void tst_Login::configure(unsigned int flags, quint16 port)
{
    // Both pointers are emptied before anything new is built. A bare reset(new ...) would
    // construct the new object while the old one still lived, and the old dialog must also go
    // before the window behind it.
    m_dialog.reset();
    m_window.reset();
    KelvoAnalyst_ConfigHelper& config = m_f->config();
    config.flags = flags;
    config.name = QStringLiteral("凯沃测试");
    config.version = QStringLiteral("1.2.3");
    config.loginIp = QStringLiteral("127.0.0.1");
    config.loginPort = port ? port : m_centre->login().port();
    config.visitorUsername = QStringLiteral("guest");
    config.visitorPassword = QString::fromLatin1(kVisitorPassword);
    // A successful user login stores the name and password here, so they are cleared to keep an
    // earlier attempt from supplying what the test later checks.
    config.userName.clear();
    config.password.clear();
    m_window.reset(new KelvoAnalystUi_MainWindow);
    // Proves that the plug-in is bound exactly when a trading flag is set. Without this a test
    // could compare empty command lists and pass for the wrong reason.
    QCOMPARE(fake().isFake(), bool(flags & F_TRADING_ENABLED));
    m_dialog.reset(new KelvoAnalystUi_Login(false));
    m_dialog->show();
    // Window shortcuts need the active window.
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
}

void tst_Login::type(const QString& name, const QString& password)
{
    form()->UserNameEdit->setText(name);
    form()->UserPwdEdit->setText(password);
}

// Polls every 10 ms with qWait, which keeps the event loop turning so that the dialog's timers and
// sockets can move it on. The state is read once more after the loop, so reaching it right at the
// deadline still counts.
bool tst_Login::waitForState(int state, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (m_dialog->loginState() != state && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return m_dialog->loginState() == state;
}

// True as soon as one trace of a finished login shows: the logged-in mark, a quote link object, or
// a connection at the quote server. Tests for refused, cancelled or late logins need it to stay
// false.
bool tst_Login::linksStarted() const
{
    return m_f->dm()->loggedIn() || m_f->dm()->quoteLink() || m_centre->quotes().connectionCount() > 0;
}

// The expected request depends on who logs in and whether trading is on. With trading, a user's
// login at the centre goes out as the visitor account with type 3, and the typed name and password
// go to the plug-in instead. The greeting still names the typed user.
void tst_Login::loginRoad_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<QString>("requestName");
    QTest::addColumn<int>("userType");
    QTest::addColumn<bool>("tradeLogin");
    QTest::addColumn<QString>("greeting");
    QTest::newRow("user") << 0u << false << "张三" << 1 << false << "您好,张三";
    QTest::newRow("visitor") << 0u << true << "guest" << 3 << false << "您好,游客";
    QTest::newRow("digest, user") << unsigned(F_USE_MD5_LOGIN) << false << "张三" << 1 << false << "您好,张三";
    QTest::newRow("trading, user") << unsigned(F_HAS_TRADE0) << false << "guest" << 3 << true << "您好,张三";
    QTest::newRow("trading, visitor") << unsigned(F_HAS_TRADE0) << true << "guest" << 3 << false << "您好,游客";
    QTest::newRow("second trading section, user")
        << unsigned(F_HAS_TRADE1 | F_USE_MD5_LOGIN) << false << "guest" << 3 << true << "您好,张三";
}

void tst_Login::loginRoad()
{
    QFETCH(unsigned int, flags);
    QFETCH(bool, visitor);
    QFETCH(QString, requestName);
    QFETCH(int, userType);
    QFETCH(bool, tradeLogin);
    QFETCH(QString, greeting);
    // Capture starts before configure(), so output from building the window and dialog is searched
    // for passwords too, not only that of the login itself.
    KelvoTest_DebugCapture debug;
    configure(flags);
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));

    QTest::mouseClick(visitor ? form()->VisitorUserLoginBtn : form()->UserLoginBtn, Qt::LeftButton);
    // These checks follow the click without an event loop in between: the dialog must be busy as
    // soon as the click returns. The login button itself becomes the cancel button, while the
    // edits are locked.
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::LoggingIn));
    QCOMPARE(form()->UserLoginBtn->text(), QString("取消"));
    QVERIFY(!form()->UserNameEdit->isEnabled());
    QVERIFY(form()->pi->isAnimated());
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    const QJsonObject request = m_centre->login().requestObjects(0).value(0);
    QCOMPARE(request.value("cmd").toInt(), 102);
    QCOMPARE(request.value("para").toObject().value("username").toString(), requestName);
    QCOMPARE(request.value("para").toObject().value("userType").toInt(), userType);

    if (tradeLogin) {
        // The plug-in is told to cancel before it is told to log in, and the login command comes
        // only once the centre has answered.
        QTRY_COMPARE_WITH_TIMEOUT(commandCodes(fake()), QList<int>({CmdCancelLogin, CmdLogin}), kKelvoTestPatienceMs);
        // The plug-in receives the password as typed, even in the row that also sets
        // F_USE_MD5_LOGIN; the digest is for the centre only.
        QCOMPARE(fake().commands().at(1).paras.toList(),
                 QVariantList({QStringLiteral("张三"), QString::fromLatin1(kUserPassword)}));
        // Nothing starts before the trade login answers.
        QTest::qWait(100);
        QVERIFY(m_dialog->isVisible());
        QVERIFY(!linksStarted());
        // Code 0 means success. The answer has to be emitted here because the fake plug-in doesn't
        // reply by itself.
        fake().emitLoginResponse(0, QVariant());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), kKelvoTestPatienceMs);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // A visitor under trading still causes the cancel command, but no trade login follows it.
    if (!tradeLogin && (flags & F_TRADING_ENABLED))
        QCOMPARE(commandCodes(fake()), QList<int>({CmdCancelLogin}));
    if (!(flags & F_TRADING_ENABLED))
        QVERIFY(fake().commands().isEmpty());
    QVERIFY(m_f->dm()->loggedIn());
    QVERIFY(m_centre->waitForSubscription(0));
    QVERIFY(m_centre->subscription(0).contains("\"7004\""));
    QCOMPARE(m_window->form()->btn_sysmenu->text(), greeting);
    QCOMPARE(m_f->config().userId, 42);
    // The edits hold 张三 and a password in the visitor rows as well, so the empty strings show that
    // a visitor login doesn't store what was typed.
    QCOMPARE(m_f->config().userName, visitor ? QString() : QStringLiteral("张三"));
    QCOMPARE(m_f->config().password, visitor ? QString() : QString::fromLatin1(kUserPassword));
    QCOMPARE(m_boxes->count(), 0);

    // Neither password, digest nor the request appear in debug output.
    const QString log = debug.text();
    // Both the plain passwords and their digests are searched for, since under F_USE_MD5_LOGIN the
    // digest is what the server accepts as the password.
    for (const QString& secret :
         {QString::fromLatin1(kUserPassword), QString::fromLatin1(kVisitorPassword),
          digest(QString::fromLatin1(kUserPassword)), digest(QString::fromLatin1(kVisitorPassword))})
        QVERIFY2(!log.contains(secret), qPrintable(log));
    // The key name from the request's JSON gives away a logged request even where the values in it
    // were masked.
    QVERIFY2(!log.contains(QLatin1String("username")), qPrintable(log));
}

void tst_Login::passwordForms_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << 0u << false << QString::fromLatin1(kUserPassword);
    QTest::newRow("digest") << unsigned(F_USE_MD5_LOGIN) << false << digest(kUserPassword);
    // The row's name is read by passwordForms(), which types 密码 instead of the usual password when
    // the tag contains "GBK". Renaming the row means changing that check.
    QTest::newRow("digest of GBK text") << unsigned(F_USE_MD5_LOGIN) << false << digest(QStringLiteral("密码"));
    QTest::newRow("visitor, digest") << unsigned(F_USE_MD5_LOGIN) << true << digest(kVisitorPassword);
    // The centre login runs as the visitor here, so the digest is of the visitor's password
    // although the user's was typed.
    QTest::newRow("trading, digest of the visitor's")
        << unsigned(F_USE_MD5_LOGIN | F_HAS_TRADE0) << false << digest(kVisitorPassword);
}

void tst_Login::passwordForms()
{
    QFETCH(unsigned int, flags);
    QFETCH(bool, visitor);
    QFETCH(QString, password);
    configure(flags);
    type(QStringLiteral("张三"),
         QString(QTest::currentDataTag()).contains("GBK") ? QStringLiteral("密码")
                                                          : QString::fromLatin1(kUserPassword));
    QTest::mouseClick(visitor ? form()->VisitorUserLoginBtn : form()->UserLoginBtn, Qt::LeftButton);
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    const QString sent
        = m_centre->login().requestObjects(0).value(0).value("para").toObject().value("password").toString();
    QCOMPARE(sent, password);
    // Comparing with digest() alone would not notice a change of form made on both sides, so the
    // pattern fixes it as exactly 32 lowercase hex digits.
    if (flags & F_USE_MD5_LOGIN)
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(sent).hasMatch());
    // Checks the helper by itself under the row's flags. It is given the plain user password in
    // every row, so the result depends on F_USE_MD5_LOGIN and not on who logs in.
    QCOMPARE(encodeLoginPassword(QString::fromLatin1(kUserPassword)),
             (flags & F_USE_MD5_LOGIN) ? digest(kUserPassword) : QString::fromLatin1(kUserPassword));
}

// The kind selects the server's behaviour in failures(): 0 and 1 are refusals sent by the server,
// 2 to 4 end without a usable answer, and 5 passes the centre but fails at the plug-in. A reason
// sent by the server is shown as it came, while code 3 without one gives a fixed text.
void tst_Login::failures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::newRow("refused with code 3") << 0 << "登录失败\n密码错误";
    QTest::newRow("refused with a reason") << 1 << "登录失败\n账户已停用";
    // Without an answer the box names the server (<port> stands for its port).
    QTest::newRow("refused port") << 2 << "登录失败\n无法连接登录服务器 127.0.0.1:<port>";
    QTest::newRow("server closes at once") << 3 << "登录失败\n无法连接登录服务器 127.0.0.1:<port>";
    QTest::newRow("garbage, then closed") << 4 << "登录失败\n无法连接登录服务器 127.0.0.1:<port>";
    QTest::newRow("trade login refused") << 5 << "登录失败\n账户被冻结";
}

// Takes each failure through the same course: the box appears with the dialog already at rest
// behind it, the dialog is idle afterwards, and a second attempt on that same dialog succeeds.
void tst_Login::failures()
{
    QFETCH(int, kind);
    QFETCH(QString, box);
    KelvoTest_LoginServer& server = m_centre->login();
    switch (kind) {
    case 0:
        server.setLoginAnswer(KelvoTest_LoginServer::loginReply(3));
        break;
    case 1:
        server.setLoginAnswer(KelvoTest_LoginServer::loginReply(5, 0, QJsonObject(), QStringLiteral("账户已停用")));
        break;
    case 3:
        server.setLoginAnswer({KelvoTest_TcpServer::close()});
        break;
    case 4:
        server.setLoginAnswer(
            {KelvoTest_TcpServer::whole(QByteArray("\x01\xff{not json\r\n\r\n", 16)), KelvoTest_TcpServer::close(50)});
        break;
    default:
        break;
    }
    // Kinds 2 and 5 need no server script: kind 2 never reaches the server, and kind 5 keeps the
    // successful answer that init() set.
    configure(kind == 5 ? F_HAS_TRADE0 : 0u, kind == 2 ? KelvoTest_TcpServer::unusedPort() : 0);
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    // The dialog behind the box, while the box waits for the user: at rest.
    QStringList behindTheBox;
    // Runs while the box is open. The spinner's angle is read before and after 200 ms, and the
    // difference joins the list as text: "0" means it really stood still, which isAnimated() alone
    // would not prove.
    m_boxes->setOnShow([&](const KelvoTest_MessageBoxRecorder::Box&) {
        const int angle = form()->pi->angle();
        // The box's own loop runs meanwhile.
        QTest::qWait(200);
        behindTheBox << QString::number(m_dialog->loginState()) << form()->UserLoginBtn->text()
                     << QString::number(form()->UserLoginBtn->isEnabled())
                     << QString::number(form()->pi->isAnimated()) << QString::number(form()->pi->angle() - angle)
                     << QString::number(m_f->dm()->loginLink() != nullptr);
    });
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    if (kind == 5) {
        QTRY_COMPARE_WITH_TIMEOUT(commandCodes(fake()), QList<int>({CmdCancelLogin, CmdLogin}), kKelvoTestPatienceMs);
        // The answer is handled within the emit: the next line already expects the dialog's second
        // cancel command.
        fake().emitLoginResponse(2, QVariant(QStringLiteral("账户被冻结")));
        // The plug-in is told to drop the refused trade login.
        QCOMPARE(commandCodes(fake()), QList<int>({CmdCancelLogin, CmdLogin, CmdCancelLogin}));
    }
    // The port is chosen at run time, so the placeholder can be filled only after configure() has
    // stored it.
    box.replace(QLatin1String("<port>"), QString::number(m_f->config().loginPort));
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{box}, kKelvoTestPatienceMs);
    // Idle, 登录 enabled, the spinner stopped and still, the link gone.
    QCOMPARE(behindTheBox, QStringList({"0", "登录", "1", "0", "0", "0"}));
    // The callback holds references to this function's locals and would wait 200 ms on any later
    // box, so it is removed before the second attempt.
    m_boxes->setOnShow({});
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
    QVERIFY(m_dialog->isVisible());
    QVERIFY(form()->UserLoginBtn->isEnabled());
    QCOMPARE(form()->UserLoginBtn->text(), QString("登录"));
    QVERIFY(form()->UserNameEdit->isEnabled());
    QVERIFY(!form()->pi->isAnimated());
    QVERIFY(!m_f->dm()->loginLink());
    QVERIFY(!linksStarted());

    // The dialog stays usable: the next attempt logs in.
    m_centre->login().setLoginAnswer(KelvoTest_LoginServer::loginReply(0, 7, m_centre->loginPara()));
    // Needed for kind 2, which pointed the configuration at an unused port; for the other kinds it
    // sets the same port again.
    m_f->config().loginPort = m_centre->login().port();
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    if (kind == 5) {
        // Three commands came from the refused attempt (cancel, login, cancel), and the new one
        // adds cancel and login: 3 + 2 = 5. Answering the plug-in earlier would be an answer
        // without a request.
        QTRY_COMPARE_WITH_TIMEOUT(fake().commands().size(), 5, kKelvoTestPatienceMs);
        fake().emitLoginResponse(0, QVariant());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), kKelvoTestPatienceMs);
    QVERIFY(m_f->dm()->loggedIn());
    // Still the one box of the failure: the successful retry must not add another.
    QCOMPARE(m_boxes->count(), 1);
}

// With an empty step list the server takes the request and never answers, so only the user can end
// the attempt. The second click on the same button cancels, closes the connection and shows no
// box; a new login then works.
void tst_Login::stalledServerCanBeCancelledAndLoginAgain()
{
    m_centre->login().setLoginAnswer(KelvoTest_LoginServer::Steps());
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    QTest::qWait(200);
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::LoggingIn));
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QVERIFY(m_centre->login().server().waitForClosed(0));
    QVERIFY(waitForState(KelvoAnalystUi_Login::Idle, kKelvoTestPatienceMs));
    QCOMPARE(m_boxes->count(), 0);

    // An id other than the 42 from init() shows that the second answer was the one used.
    m_centre->answerLogins(9);
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), kKelvoTestPatienceMs);
    QCOMPARE(m_f->config().userId, 9);
}

// Only a truly empty field is refused. A single blank isn't trimmed away and is sent as it stands,
// and when both fields are empty one box appears, for the name.
void tst_Login::inputChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("connects");
    QTest::newRow("empty name") << ""
                                << "pw" << QStringList{"用户名不能为空"} << false;
    QTest::newRow("both empty: the name is told") << ""
                                                  << "" << QStringList{"用户名不能为空"} << false;
    QTest::newRow("empty password") << "张三"
                                    << "" << QStringList{"密码不能为空"} << false;
    QTest::newRow("a blank is a name") << " "
                                       << "pw" << QStringList() << true;
    QTest::newRow("a blank is a password") << "张三"
                                           << " " << QStringList() << true;
}

void tst_Login::inputChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QStringList, boxes);
    QFETCH(bool, connects);
    type(name, password);
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), boxes);
    if (connects) {
        QVERIFY(m_centre->login().waitForRequests(0, 1));
        QCOMPARE(m_centre->login().requestObjects(0).value(0).value("para").toObject().value("username").toString(),
                 name);
    } else {
        // Gives a wrongly started connection time to arrive; a count taken right after the click
        // would be 0 either way.
        QTest::qWait(200);
        QCOMPARE(m_centre->login().server().connectionCount(), 0);
        QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
        QVERIFY(!m_f->dm()->loginLink());
    }
}

// Cancelling drops the link and tells the plug-in at once, but the dialog holds its Cancelling
// state for at least 1.5 s before it is idle again. The test checks the start of that span, a
// point inside it and its end.
void tst_Login::cancelWaitsBeforeIdle()
{
    configure(F_HAS_TRADE0);
    m_centre->login().setLoginAnswer(KelvoTest_LoginServer::Steps());
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    // Starting the login has already sent a cancel command. It is cleared so that the one counted
    // below can only come from the cancel click.
    fake().clearCommands();

    QElapsedTimer clock;
    clock.start();
    // What the dialog shows 1.3 s on: this timer is due before the dialog's,
    // and timers run in the order they are due, however late.
    int stateAt1300 = -1;
    QTimer probe;
    probe.setSingleShot(true);
    // Qt's default coarse timers may be off by 5 percent, about 65 ms at 1300 ms, which would eat
    // into the 200 ms left before the dialog's wait ends.
    probe.setTimerType(Qt::PreciseTimer);
    connect(&probe, &QTimer::timeout, [&] { stateAt1300 = m_dialog->loginState(); });
    probe.start(1300);
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QCOMPARE(form()->UserLoginBtn->text(), QString("正在取消登录..."));
    QVERIFY(!form()->UserLoginBtn->isEnabled());
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Cancelling));
    QCOMPARE(commandCodes(fake()), QList<int>({CmdCancelLogin}));
    QVERIFY(!fake().commands().at(0).paras.isValid());
    // The link is gone although the dialog still shows that it is cancelling: the wait is for the
    // user, not for the server.
    QVERIFY(!m_f->dm()->loginLink());

    QVERIFY(waitForState(KelvoAnalystUi_Login::Idle, kKelvoTestPatienceMs));
    QCOMPARE(stateAt1300, int(KelvoAnalystUi_Login::Cancelling));
    // The clock was started before the click, so it can only read more than the dialog's own wait,
    // never less.
    QVERIFY(clock.elapsed() >= 1500);
    QCOMPARE(form()->UserLoginBtn->text(), QString("登录"));
    QVERIFY(form()->UserLoginBtn->isEnabled());
    QVERIFY(form()->UserNameEdit->isEnabled());
    QCOMPARE(m_boxes->count(), 0);
}

// Each row brings the dialog to a point where no trade answer is due: 0 never logs in, 1 has just
// cancelled, 2 has sat out the cancel's wait, 3 has begun another attempt, and 4 has already been
// refused.
void tst_Login::lateTradeAnswersStartNothing_data()
{
    QTest::addColumn<int>("when");
    QTest::newRow("while idle") << 0;
    QTest::newRow("after a cancel") << 1;
    QTest::newRow("after the cancel's wait") << 2;
    QTest::newRow("for an earlier attempt") << 3;
    QTest::newRow("a second answer") << 4;
}

// Sends a success answer from the plug-in at the wrong moment and requires that nothing changes.
// The steps before it build up by row; state and box count are recorded just before the emit,
// because their right values differ between rows.
void tst_Login::lateTradeAnswersStartNothing()
{
    QFETCH(int, when);
    configure(F_HAS_TRADE0);
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    if (when > 0) {
        QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(commandCodes(fake()), QList<int>({CmdCancelLogin, CmdLogin}), kKelvoTestPatienceMs);
    }
    if (when == 4) {
        // The first answer ends the attempt with a refusal, so the success emitted below is a
        // second answer to the same request.
        fake().emitLoginResponse(3, QVariant(QStringLiteral("超时")));
        QCOMPARE(m_boxes->texts(), QStringList{"登录失败\n超时"});
    } else if (when >= 1) {
        QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
        QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Cancelling));
    }
    if (when == 2)
        QVERIFY(waitForState(KelvoAnalystUi_Login::Idle, kKelvoTestPatienceMs));
    if (when == 3) {
        // A new attempt waits for its own login reply.
        m_centre->login().setLoginAnswer(KelvoTest_LoginServer::Steps());
        // The login button is disabled during the cancel's wait, but keypad Enter starts a new
        // attempt straight away, without passing through Idle.
        QTest::keyClick(form()->UserPwdEdit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::LoggingIn));
        // The first attempt used connection 0, so the new one is connection 1. Its centre reply is
        // still outstanding, so no trade login has been requested for it.
        QVERIFY(m_centre->login().waitForRequests(1, 1));
    }
    // For example, row 1 holds Cancelling here, row 2 Idle and row 3 LoggingIn; each must be the
    // same after the 300 ms.
    const int state = m_dialog->loginState();
    const int boxes = m_boxes->count();
    fake().emitLoginResponse(0, QVariant());
    QTest::qWait(300);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->loginState(), state);
    QVERIFY(!linksStarted());
    QCOMPARE(m_boxes->count(), boxes);
}

// The plug-in outlives a dialog because it hangs on the main window, so an answer asked for by one
// dialog can arrive when another is open. The new dialog must stay visible and idle, though the
// answer says success.
void tst_Login::tradeAnswerForAnotherDialogIsIgnored()
{
    configure(F_HAS_TRADE0);
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(commandCodes(fake()), QList<int>({CmdCancelLogin, CmdLogin}), kKelvoTestPatienceMs);
    // The user closes the dialog; the relogin's dialog is idle when the
    // plug-in's answer comes.
    m_dialog->close();
    m_dialog.reset(new KelvoAnalystUi_Login(false));
    m_dialog->show();
    fake().emitLoginResponse(0, QVariant());
    QTest::qWait(200);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
    QVERIFY(!linksStarted());
}

// Qt reports the keypad's Enter and the main Return as different keys, so each needs its own row.
// Space is the counterexample: it goes into the edit and starts nothing.
void tst_Login::keypadEnterAndReturnLogIn_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("logsIn");
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
}

void tst_Login::keypadEnterAndReturnLogIn()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, logsIn);
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    form()->UserPwdEdit->setFocus();
    QTest::keyClick(form()->UserPwdEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (logsIn) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), kKelvoTestPatienceMs);
        QVERIFY(m_f->dm()->loggedIn());
    } else {
        QTest::qWait(200);
        QCOMPARE(m_centre->login().server().connectionCount(), 0);
        QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
    }
}

// The login button cancels when clicked during a login, but Enter must not act like that click:
// the state stays LoggingIn and no second connection is opened.
void tst_Login::enterWhileLoggingInDoesNothing()
{
    m_centre->login().setLoginAnswer(KelvoTest_LoginServer::Steps());
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    QTest::keyClick(m_dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::LoggingIn));
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    QTest::keyClick(m_dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::qWait(200);
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::LoggingIn));
    QCOMPARE(m_centre->login().server().connectionCount(), 1);
}

void tst_Login::keysBeforeTheFirstActivationReachTheEdits()
{
    // On a busy machine a user starts typing while the window system has
    // not yet told the new dialog it is active.
    m_dialog.reset(new KelvoAnalystUi_Login(false));
    m_dialog->show();
    // The keys are sent to the QWindow, not to an edit, so that the dialog itself has to find the
    // right receiver. No wait may come between show() and these lines, or the window could become
    // active and the case would be lost.
    QWindow* window = m_dialog->windowHandle();
    QVERIFY(window);
    QVERIFY(!m_dialog->isActiveWindow());
    for (const char key : QByteArray("demo"))
        QTest::keyClick(window, key);
    // Tab must move from the name to the password edit even now, or the letters after it would end
    // up in the name.
    QTest::keyClick(window, Qt::Key_Tab);
    for (const char key : QByteArray("pw"))
        QTest::keyClick(window, key);
    QCOMPARE(form()->UserNameEdit->text(), QStringLiteral("demo"));
    QCOMPARE(form()->UserPwdEdit->text(), QStringLiteral("pw"));
}

// F_REGISTER_SIMULATE only changes the register button's caption and shows nothing without
// F_USE_REGISTER. The label label_5 disappears only when visitors and registration are both off;
// with either one it stays.
void tst_Login::buttonsByFlags_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<bool>("visitorShown");
    QTest::addColumn<bool>("captionShown");
    QTest::addColumn<QString>("registerCaption");
    QTest::newRow("no flags") << 0u << true << true << "";
    QTest::newRow("registration") << unsigned(F_USE_REGISTER) << true << true << "注册";
    QTest::newRow("demo-account registration")
        << unsigned(F_USE_REGISTER | F_REGISTER_SIMULATE) << true << true << "注册模拟账号";
    QTest::newRow("demo accounts without registration") << unsigned(F_REGISTER_SIMULATE) << true << true << "";
    QTest::newRow("no visitors") << unsigned(F_NO_GUEST) << false << false << "";
    QTest::newRow("no visitors, registration") << unsigned(F_NO_GUEST | F_USE_REGISTER) << false << true << "注册";
}

void tst_Login::buttonsByFlags()
{
    QFETCH(unsigned int, flags);
    QFETCH(bool, visitorShown);
    QFETCH(bool, captionShown);
    QFETCH(QString, registerCaption);
    configure(flags);
    // isVisible() is true only if the parents are shown too, so this relies on configure() leaving
    // the dialog open.
    QCOMPARE(form()->VisitorUserLoginBtn->isVisible(), visitorShown);
    QCOMPARE(form()->label_5->isVisible(), captionShown);
    QCOMPARE(form()->RegisterIdBtn->isVisible(), !registerCaption.isEmpty());
    if (!registerCaption.isEmpty())
        QCOMPARE(form()->RegisterIdBtn->text(), registerCaption);
    QVERIFY(!form()->ForgetPwdBtn->isVisible());
}

void tst_Login::loginReasonReadsNothing_data()
{
    QTest::addColumn<QString>("text");
    for (const auto& hostile : m_trap.hostileTexts())
        QTest::newRow(qPrintable(hostile.first)) << hostile.second;
}

// Puts texts that would load something if read as markup into the message label and requires that
// nothing is opened. The label must be in plain-text format, since Qt's automatic format would
// treat such strings as rich text.
void tst_Login::loginReasonReadsNothing()
{
    // The reason the server gave for ending a login, shown as it stands.
    QFETCH(QString, text);
    m_trap.reset();
    m_dialog->setMessage(text);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get(), kKelvoTestPatienceMs));
    // Forces a full paint, because a label that is never drawn might not load anything and the
    // check would prove nothing.
    m_dialog->grab();
    QCOMPARE(int(form()->lab_msg->textFormat()), int(Qt::PlainText));
    QVERIFY(!m_trap.opened());
}

void tst_Login::formTexts()
{
    m_dialog->setMessage(QStringLiteral("用户在别处登录"));
    QCOMPARE(form()->lab_msg->text(), QString("用户在别处登录"));
    QCOMPARE(m_dialog->windowTitle(), QString("凯沃测试"));
    QCOMPARE(form()->lab_title->text(), QString("凯沃测试"));
    QCOMPARE(form()->lab_version->text(), QString("V:1.2.3"));
    QCOMPARE(form()->UserNameEdit->placeholderText(), QString(" 用户名"));
    QCOMPARE(form()->UserPwdEdit->placeholderText(), QString(" 请输入密码"));
    QCOMPARE(form()->UserPwdEdit->echoMode(), QLineEdit::Password);
    // Both sides are masked to the two flags of interest, so other window flags that Qt or the
    // platform adds don't matter.
    QCOMPARE(int(m_dialog->windowFlags() & (Qt::Dialog | Qt::FramelessWindowHint)),
             int(Qt::Dialog | Qt::FramelessWindowHint));
    // The style sheet is the GBK resource as text.
    QVERIFY(m_dialog->styleSheet().contains(QStringLiteral("\"黑体\"")));
    QVERIFY(m_dialog->styleSheet().contains(QStringLiteral("rgb(0, 119, 187)")));
    QCOMPARE(KelvoAnalystUi_Login::instance(), m_dialog.get());
    // The instance pointer must be cleared by the destructor; otherwise callers of instance()
    // would reach a deleted dialog.
    m_dialog.reset();
    QVERIFY(!KelvoAnalystUi_Login::instance());
}

// The edits are filled only for code 4 with a list holding both a name and a password. One entry,
// a bare string or another code leaves "old" and "oldpw" untouched, so a half-formed answer never
// overwrites just one edit.
void tst_Login::demoAccountFillsTheEdits_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariant>("para");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("demo account") << 4 << QVariant(QVariantList{"moni01", "123456"}) << "moni01"
                                  << "123456";
    QTest::newRow("one entry only") << 4 << QVariant(QVariantList{"moni01"}) << "old"
                                    << "oldpw";
    QTest::newRow("no list") << 4 << QVariant(QStringLiteral("moni01")) << "old"
                             << "oldpw";
    QTest::newRow("a message is the window's") << 3 << QVariant(QVariantList{"moni01", "123456"}) << "old"
                                               << "oldpw";
}

void tst_Login::demoAccountFillsTheEdits()
{
    QFETCH(int, code);
    QFETCH(QVariant, para);
    QFETCH(QString, name);
    QFETCH(QString, password);
    configure(F_HAS_TRADE0);
    type(QStringLiteral("old"), QStringLiteral("oldpw"));
    fake().emitCmdResponse(code, para);
    QCOMPARE(form()->UserNameEdit->text(), name);
    QCOMPARE(form()->UserPwdEdit->text(), password);
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
    // Filling the edits must not begin a login: the user still has to press the button.
    QVERIFY(fake().commands().isEmpty());
}

// The sequence has 41 keys, so left(40) lacks just the last. A wrong start is forgiven, as the
// full sequence follows it, but a foreign key after the first 20 breaks the run: only 21 keys
// remain, too few to complete it.
void tst_Login::hiddenKeySequence_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    const QString sequence = QStringLiteral("bqdrtvmkplsnwxfgbqdrtvmkplsnwxfgbqdrtvmkp");
    QTest::newRow("the sequence") << sequence << true;
    QTest::newRow("after a wrong start") << QStringLiteral("bz") + sequence << true;
    QTest::newRow("one key between") << sequence.left(20) + QStringLiteral("x") + sequence.mid(20) << false;
    QTest::newRow("all but the last") << sequence.left(40) << false;
}

void tst_Login::hiddenKeySequence()
{
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    // Focus goes to the dialog itself, so that the letters reach its key handling instead of being
    // typed into an edit.
    m_dialog->setFocus();
    // Each server-settings dialog that opens is closed again at once.
    int opened = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The cast below is valid only because the object name has singled out the settings
            // dialog; another modal widget is left alone and not counted.
            if (modal->objectName() == QLatin1String("KelvoAnalyst_DbgWidget")) {
                ++opened;
                static_cast<QDialog*>(modal)->reject();
            }
        }
    });
    closer.start(5);
    QTest::keyClicks(m_dialog.get(), typed);
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QCOMPARE(opened, opens ? 1 : 0);
    // Escape never closes the dialog.
    QVERIFY(m_dialog->isVisible());
}

// Cancels a running attempt, starts another, and follows the first link object to its end. The old
// connection must close and its object be deleted, while the new login finishes with its own id
// and link.
void tst_Login::newLoginDropsTheRunningOne()
{
    m_centre->login().setLoginAnswer(KelvoTest_LoginServer::Steps());
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    KelvoAnalyst_LoginInterface* first = m_f->dm()->loginLink();
    QVERIFY(first);
    // A QPointer turns null when its object is deleted, so it can show the end of the first link;
    // the raw pointer would just dangle.
    QPointer<KelvoAnalyst_LoginInterface> watched(first);
    // A visitor login replaces it at once.
    m_centre->answerLogins(3);
    // The button cancels while a login runs, so this click ends the first attempt. The keypad
    // Enter below, after the return to Idle, starts the second.
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QVERIFY(waitForState(KelvoAnalystUi_Login::Idle));
    QTest::keyClick(m_dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(m_centre->login().server().waitForClosed(0));
    QTRY_VERIFY_WITH_TIMEOUT(!watched, kKelvoTestPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), kKelvoTestPatienceMs);
    QVERIFY(m_f->dm()->loginLink() != nullptr);
    QCOMPARE(m_f->config().userId, 3);
}

// After a complete login the server sends a notice that ends it. The data manager must lose its
// logged-in mark and delete the link object, while the main window stays.
void tst_Login::linkTheServerEndsGoes()
{
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), kKelvoTestPatienceMs);
    QVERIFY(m_f->dm()->loggedIn());
    QPointer<KelvoAnalyst_LoginInterface> link(m_f->dm()->loginLink());
    QVERIFY(link);
    // The relogin goes to the windows' double, whose dialog is open.
    m_f->ui.dialogOpen = true;
    // Must happen before the notice is pushed: until now the real main window was the data
    // manager's UI and would have handled the relogin itself.
    m_f->dm()->setUi(&m_f->ui);
    m_centre->login().push(0, KelvoTest_LoginServer::notice(103));
    QTRY_VERIFY_WITH_TIMEOUT(!m_f->dm()->loggedIn(), kKelvoTestPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!link, kKelvoTestPatienceMs);
    QVERIFY(m_window);
}

void tst_Login::requiredUpdateStartsNoLink_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<bool>("closes");
    QTest::newRow("user: closes without links") << 0u << true;
    QTest::newRow("trading user: busy until the quit") << unsigned(F_HAS_TRADE0) << false;
}

// The centre login succeeds, but the update check then stops everything that would follow. The
// user's dialog closes without opening links, the trading user's stays open, and in both rows the
// state remains LoggingIn.
void tst_Login::requiredUpdateStartsNoLink()
{
    QFETCH(unsigned int, flags);
    QFETCH(bool, closes);
    // The update description names a minimum version above the build's.
    KelvoTest_HttpResponder web;
    web.setResponse(QStringLiteral("/settings.ini"), KelvoTest_HttpResponder::ok("[update]\r\nminversion=9.9.9\r\n"));
    configure(flags);
    // Set after configure(), because the port of this web server is not part of the usual setup;
    // the dialog already exists, so the address has to be read during the login.
    m_f->config().updateUrl = web.url(QStringLiteral("/settings.ini"));
    type(QStringLiteral("张三"), QString::fromLatin1(kUserPassword));
    KelvoTest_QueuedCallCatcher calls;
    // The forced update dialog runs inside the login's slot: it opens on its
    // first page, and 取消 closes it.
    int page = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        KelvoAnalystUi_UpdateDlg* update = KelvoAnalystUi_UpdateDlg::instance();
        // The timer also fires before the update dialog exists and after it has gone, so each step
        // towards its button is checked first.
        if (!update || !update->dialog() || !update->dialog()->isVisible())
            return;
        page = update->currentPage();
        update->btnRight()->click();
    });
    closer.start(20);
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    // page starts at -1 and is written only by the timer, so a match also proves that the dialog
    // was really seen open.
    QTRY_COMPARE_WITH_TIMEOUT(page, int(KelvoAnalystUi_UpdateDlg::PageExpired), kKelvoTestPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!KelvoAnalystUi_UpdateDlg::instance(), kKelvoTestPatienceMs);
    // The quit is queued to the application (caught before it ends a loop).
    QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kKelvoTestPatienceMs);
    QCOMPARE(m_dialog->isVisible(), !closes);
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::LoggingIn));
    // In the trading row the plug-in gets the cancel from the start of the login but no login
    // command, even though the centre accepted the visitor account.
    QCOMPARE(commandCodes(fake()), flags ? QList<int>({CmdCancelLogin}) : QList<int>());
    QVERIFY(!linksStarted());
    QCOMPARE(m_boxes->count(), 0);
}

// Replaces the usual QTest main macro because the run needs the script folder given by
// KELVO_SCRIPT_FIXTURE. The test object, with its ReadTrap member, is constructed before the
// helper is called, so its constructor must not count on anything the helper sets up.
int main(int argc, char* argv[])
{
    tst_Login test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_Login.moc"
