/*
 * Opens the demo-account application and the password change through the same calls as the
 * program, fills and presses them, and compares the exact request, the messages and what the host
 * is told. TradeSessionFixture supplies the web service: a test sets its answer first, then opens
 * the form, shortens or lengthens its reply wait, clicks, and waits for a message or for the form
 * to vanish. Answers can be held back and released later, which is how late answers are played.
 * Network failures are made by giving the form's own network manager a proxy that fails in a
 * chosen way. Forms are found among the top-level widgets, so cleanup() has to remove them between
 * rows.
 */
#include "KelvoTrade_ViewWindows.h"
#include "Md5.h"
#include "QPeltClient_ChangePasswordWindow.h"
#include "QPeltClient_SimulantApplyWindow.h"
#include "TradeSessionFixture.h"
#include "TradeSettings.h"
#include "KelvoTest_WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

// Lets a whole Response be a data column, which QFETCH can only read for types known to QVariant.
Q_DECLARE_METATYPE(KelvoTest_HttpResponder::Response)

// The two demo-account forms as the session opens them: what they send to
// the centre's web service, how they read its answers and what they show.
class tst_DemoAccountForms : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void applicationQuery();
    void typedSeparatorsStayInTheirField();
    void missingParticularSendsNothing_data();
    void missingParticularSendsNothing();
    void newAccountReachesTheLogin();
    void refusedApplication_data();
    void refusedApplication();
    void stalledApplication();
    void passwordChecksBeforeSending_data();
    void passwordChecksBeforeSending();
    void passwordQuery();
    void passwordAnswers_data();
    void passwordAnswers();
    void stalledPasswordChange();
    void passwordWithoutResult_data();
    void passwordWithoutResult();
    void requestFateIsTold_data();
    void requestFateIsTold();
    // A form sent again after its time-out was told: the first request's
    // late answer is taken as that request's, and the second is still
    // waited for, its time-out told.
    void sentAgainAfterItsTimeOut_data();
    void sentAgainAfterItsTimeOut();

private:
    // The start of the target of both forms' requests. Tests filter by it, so that other requests
    // to the same responder don't disturb their counts.
    static const QString kHandler;
    // The form the session opened, found among the top-level widgets.
    template <class Form>
    static Form* opened();
    // Opens a form as the session does and finds it.
    static QPointer<QPeltClient_SimulantApplyWindow> openApplication(TradeSessionFixture& f);
    static QPointer<QPeltClient_ChangePasswordWindow> openPasswordChange();
    static void fill(QWidget* form, const QHash<QString, QString>& texts);
    // Waits for count requests at the responder.
    static bool requested(const TradeSessionFixture& f, int count);
};

const QString tst_DemoAccountForms::kHandler = QStringLiteral("/simulate/handler.ashx?");

namespace {

// How the network stands for a form's request: up, or reached through a
// proxy that refuses, or that answers the connection with "network
// unreachable" or "host unreachable" (the replies of a SOCKS5 proxy), or
// an HTTP proxy that reads the request and closes without an answer.
enum Network {
    // The numbers 3 and 4 are sent as they stand: requestFateIsTold() casts them to the reply byte
    // of the SOCKS5 proxy. The other values need only differ from these and from each other; the
    // last one becomes 5.
    NetworkUp,
    ProxyRefuses,
    NetworkUnreachable = 3,
    HostUnreachable = 4,
    ProxyClosesAfterRequest,
};

// A SOCKS5 proxy on 127.0.0.1 that accepts no authentication and answers
// every connection request with reply; GUI thread.
class RefusingSocksProxy : public QObject
{
public:
    // The connections use lambdas and the class adds no signals or slots, so it needs no Q_OBJECT.
    // reply is captured by value because the lambdas run long after the constructor has returned.
    explicit RefusingSocksProxy(char reply)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this, reply] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, reply] {
                // The bytes are thrown away and each readyRead is taken for one whole message.
                // That works because a SOCKS5 client waits for the answer to its greeting before
                // it sends the request.
                socket->readAll();
                // The greeting gets "no authentication", the request reply.
                const bool greeted = socket->property("greeted").toBool();
                socket->setProperty("greeted", true);
                // The first read gets 05 00. The next gets ten bytes: version 5, the reply, a
                // reserved zero, address type 1 (IPv4), four address bytes and two port bytes. For
                // a reply of 3 that is 05 03 00 01 and six zeros. The lengths are spelled out
                // because the literals contain NULs, at which QByteArray would otherwise stop.
                if (!greeted)
                    socket->write(QByteArray("\x05\x00", 2));
                else
                    socket->write(QByteArray("\x05", 1) + reply + QByteArray("\x00\x01\0\0\0\0\0\0", 8));
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        // No port is named, so the system picks a free one. If listening fails, port() returns 0,
        // which the test checks before it uses the proxy.
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

// Keyed by the object names of the line edits, for fill(). missingParticularSendsNothing() makes
// one row of each key, so an entry added here must be a field the form insists on.
const QHash<QString, QString> kParticulars{
    {"m_userNameLineEdit", "用户甲"}, {"m_phoneLineEdit", "1234567"}, {"m_IDNOLineEdit", "A123"},
    {"m_faxLineEdit", "0"},          {"m_postalcodeLineEdit", "100000"}, {"m_addrLineEdit", "a"},
    {"m_mailLineEdit", "b"}};

// What the form must send for kParticulars, character for character: it is compared whole and also
// used as the key for the responder's answers, so a change of order or encoding breaks both.
// certype and usex have no entry in kParticulars; the form sends them without the test filling
// anything in.
const QString kApplication = QStringLiteral(
    "/simulate/handler.ashx?flag=17&subf=wd&uname=%E7%94%A8%E6%88%B7%E7%94%B2&umoblie=1234567&certype=10"
    "&cerid=A123&usex=%E7%94%B7&pstcd=100000&uemail=b&fax=0&uaddr=a");

// QPushButton::click() does nothing on a disabled button, hence the check first. A failed QVERIFY
// returns from this helper only: the test is marked as failed, but its caller runs on.
void click(QWidget* form, const char* button)
{
    QPushButton* pushButton = form->findChild<QPushButton*>(QLatin1String(button));
    QVERIFY(pushButton);
    QVERIFY(pushButton->isEnabled());
    pushButton->click();
}

// A missing button counts as disabled, so a false result alone doesn't prove that the button
// exists; click() does check that.
bool enabled(QWidget* form, const char* button)
{
    QPushButton* pushButton = form->findChild<QPushButton*>(QLatin1String(button));
    return pushButton && pushButton->isEnabled();
}

} // namespace

void tst_DemoAccountForms::cleanup()
{
    // Forms hold top-level popups of their own: find the forms first.
    QList<QPointer<QWidget>> forms;
    // Collecting comes before deleting because a deleted form takes its popups with it, and the
    // list from topLevelWidgets() would then hold dangling pointers. The QPointers turn null if a
    // form goes along with another, and deleting null does nothing.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<KelvoTrade_WebForm*>(widget))
            forms << widget;
    }
    for (const QPointer<QWidget>& form : forms)
        delete form.data();
}

// Returns the first form of the type, or null if there is none. With two of them open the choice
// would be arbitrary, so a test opens one and cleanup() removes it.
template <class Form>
Form* tst_DemoAccountForms::opened()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (Form* form = qobject_cast<Form*>(widget))
            return form;
    }
    return nullptr;
}

QPointer<QPeltClient_SimulantApplyWindow> tst_DemoAccountForms::openApplication(TradeSessionFixture& f)
{
    // The opener is a local and is gone on return, while the form lives on. The QPointer returned
    // turns null when the form deletes itself, which is how the tests see that it closed.
    KelvoTrade_ViewWindows windows;
    windows.openSimulantApplyWindow(f.session());
    return opened<QPeltClient_SimulantApplyWindow>();
}

QPointer<QPeltClient_ChangePasswordWindow> tst_DemoAccountForms::openPasswordChange()
{
    KelvoTrade_ViewWindows windows;
    windows.openChangePasswordWindow();
    return opened<QPeltClient_ChangePasswordWindow>();
}

// Fields not named in texts keep what they hold; sentAgainAfterItsTimeOut() relies on this to send
// the same old password twice. As in click(), a failed check leaves this helper but not the test.
void tst_DemoAccountForms::fill(QWidget* form, const QHash<QString, QString>& texts)
{
    for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
        QLineEdit* edit = form->findChild<QLineEdit*>(text.key());
        QVERIFY2(edit, qPrintable(text.key()));
        edit->setText(text.value());
    }
}

bool tst_DemoAccountForms::requested(const TradeSessionFixture& f, int count)
{
    // True as soon as at least count form requests have come in, false when the patience runs out.
    // A test that must rule out a surplus request compares the list itself afterwards.
    return kelvoTestWaitFor(
        [&] {
            int forms = 0;
            for (const QString& target : f.web.requests())
                forms += target.startsWith(kHandler) ? 1 : 0;
            return forms >= count;
        },
        kKelvoTestPatienceMs);
}

void tst_DemoAccountForms::applicationQuery()
{
    TradeSessionFixture f;
    QPointer<QPeltClient_SimulantApplyWindow> form = openApplication(f);
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("注册账号"));
    fill(form, kParticulars);
    click(form, "m_applyPushButton");
    // No event has been processed since the click, so this shows that the press disables the
    // button at once, before any answer.
    QVERIFY(!enabled(form, "m_applyPushButton"));
    QVERIFY(requested(f, 1));
    QCOMPARE(f.web.requests().filter(kHandler), QStringList{kApplication});
}

void tst_DemoAccountForms::typedSeparatorsStayInTheirField()
{
    TradeSessionFixture f;
    QPointer<QPeltClient_SimulantApplyWindow> form = openApplication(f);
    QVERIFY(form);
    QHash<QString, QString> texts = kParticulars;
    // Sent unescaped, this would end uname at "a" and add a second fax of 9. Escaped it is
    // a%26fax%3D9 and stays one value.
    texts["m_userNameLineEdit"] = "a&fax=9";
    // An unescaped # would start the URL's fragment and cut the address down to "x y"; the space
    // and the # must go out as %20 and %23.
    texts["m_addrLineEdit"] = "x y#z";
    fill(form, texts);
    click(form, "m_applyPushButton");
    QVERIFY(requested(f, 1));
    const QString target = f.web.requests().filter(kHandler).value(0);
    QVERIFY2(target.contains("&uname=a%26fax%3D9&"), qPrintable(target));
    QVERIFY2(target.endsWith("&fax=0&uaddr=x%20y%23z"), qPrintable(target));
}

void tst_DemoAccountForms::missingParticularSendsNothing_data()
{
    QTest::addColumn<QString>("field");
    for (const QString& field : kParticulars.keys())
        QTest::newRow(qPrintable(field)) << field;
}

void tst_DemoAccountForms::missingParticularSendsNothing()
{
    QFETCH(QString, field);
    TradeSessionFixture f;
    QPointer<QPeltClient_SimulantApplyWindow> form = openApplication(f);
    QVERIFY(form);
    QHash<QString, QString> texts = kParticulars;
    texts[field] = QString();
    fill(form, texts);
    click(form, "m_applyPushButton");
    // Gives a request sent by mistake time to reach the responder; without it the empty list below
    // would prove little.
    QTest::qWait(100);
    QCOMPARE(f.messages(), QStringList{"请正确填写新开模拟帐户的申请信息."});
    QVERIFY(f.web.requests().filter(kHandler).isEmpty());
    QVERIFY(enabled(form, "m_applyPushButton"));
    // A field of spaces counts as filled.
    texts[field] = QStringLiteral(" ");
    // The same form is used again, so this also shows that the refused press left it ready to
    // send.
    fill(form, texts);
    click(form, "m_applyPushButton");
    QVERIFY(requested(f, 1));
}

void tst_DemoAccountForms::newAccountReachesTheLogin()
{
    TradeSessionFixture f;
    // Tied to the exact target: a query that differs from kApplication doesn't get this account,
    // and the test fails at the wait below.
    f.web.setResponse(kApplication, KelvoTest_HttpResponder::ok(R"({"logname":"s1001","logpwd":"x"})"));
    QPointer<QPeltClient_SimulantApplyWindow> form = openApplication(f);
    QVERIFY(form);
    fill(form, kParticulars);
    click(form, "m_applyPushButton");
    // Success makes the form delete itself; the wait keeps the event loop running until that has
    // happened.
    QVERIFY(kelvoTestWaitFor([&] { return form.isNull(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages(), QStringList{"新开帐户\r\n用户名：s1001\r\n密码：x\r\n此帐户为模拟帐户请在登录界面选择模拟服务器登录"});
    QList<QVariantList> accounts;
    // responses holds whatever the host was told, as pairs of a kind and its values. Picking out
    // one kind shows that the account was handed over exactly once, whatever else was reported.
    for (const auto& response : f.responses) {
        if (response.first == RespSimulantAccount)
            accounts.append(response.second);
    }
    QCOMPARE(accounts, (QList<QVariantList>{QVariantList{"s1001", "x"}}));
}

void tst_DemoAccountForms::refusedApplication_data()
{
    QTest::addColumn<KelvoTest_HttpResponder::Response>("response");
    // Well-formed JSON with a password, yet a refusal: this logname stands for no account.
    QTest::newRow("not assigned") << KelvoTest_HttpResponder::ok(R"({"logname":"未分配","logpwd":"x"})");
    QTest::newRow("no logname") << KelvoTest_HttpResponder::ok(R"({"logpwd":"x"})");
    QTest::newRow("not JSON") << KelvoTest_HttpResponder::ok("logname=s1001");
    QTest::newRow("empty body") << KelvoTest_HttpResponder::ok("");
    // The length 17 keeps the NUL in the body: 11 bytes up to the colon, the NUL, four for "s1" in
    // its quotes and the closing brace. Without a length the literal would end at the NUL.
    QTest::newRow("NUL cuts the body") << KelvoTest_HttpResponder::ok(QByteArray("{\"logname\":\0\"s1\"}", 17));
    KelvoTest_HttpResponder::Response error = KelvoTest_HttpResponder::ok(R"({"logname":"s1001","logpwd":"x"})");
    // The body alone would open an account. The row shows that the status decides before the body
    // is read for a name.
    error.status = 500;
    QTest::newRow("server error with an answer") << error;
    KelvoTest_HttpResponder::Response cut = KelvoTest_HttpResponder::ok(R"({"logname":"s1001","logpwd":"xxxxxxxxxxxx"})");
    cut.failure = KelvoTest_HttpResponder::DropMidBody;
    QTest::newRow("cut off") << cut;
}

void tst_DemoAccountForms::refusedApplication()
{
    QFETCH(KelvoTest_HttpResponder::Response, response);
    TradeSessionFixture f;
    f.web.setResponse(kApplication, response);
    QPointer<QPeltClient_SimulantApplyWindow> form = openApplication(f);
    QVERIFY(form);
    fill(form, kParticulars);
    click(form, "m_applyPushButton");
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages().isEmpty(); }, kKelvoTestPatienceMs));
    // A short extra wait, so that a second message for the same failure would still be caught by
    // the exact comparison.
    QTest::qWait(50);
    QCOMPARE(f.messages(), QStringList{"申请新开模拟帐户出错."});
    QVERIFY(form);
    QVERIFY(!form->isWaiting());
    QVERIFY(enabled(form, "m_applyPushButton"));
    QCOMPARE(form->findChild<QLineEdit*>("m_userNameLineEdit")->text(), QStringLiteral("用户甲"));
    // This response hides the fetched one inside the loop. No refused row may hand an account to
    // the host, including those whose body names one.
    for (const auto& response : f.responses)
        QVERIFY(response.first != RespSimulantAccount);
}

void tst_DemoAccountForms::stalledApplication()
{
    TradeSessionFixture f;
    KelvoTest_HttpResponder::Response late = KelvoTest_HttpResponder::ok(R"({"logname":"s1002","logpwd":"y"})");
    late.held = true;
    f.web.setResponse(kApplication, late);
    QPointer<QPeltClient_SimulantApplyWindow> form = openApplication(f);
    QVERIFY(form);
    // Set before the click, so that the wait the click starts already has the short interval.
    form->setReplyIntervalMs(200);
    fill(form, kParticulars);
    click(form, "m_applyPushButton");
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages(), QStringList{"网络故障，申请超时，请重试."});
    QVERIFY(form);
    QVERIFY(!form->isWaiting());
    QVERIFY(enabled(form, "m_applyPushButton"));
    // The answer comes after the time-out was told; it still counts, and
    // the time-out was said once.
    QVERIFY(kelvoTestWaitFor([&] { return f.web.heldConnections().size() == 1; }, kKelvoTestPatienceMs));
    // The connection has to be held before it can be released, hence the wait above: the form's
    // 200 ms may run out before the responder has read the request.
    f.web.release();
    QVERIFY(kelvoTestWaitFor([&] { return form.isNull(); }, kKelvoTestPatienceMs));
    // Two messages: the time-out and then the new account. A time-out told twice would make three.
    QCOMPARE(f.messages().size(), 2);
    QVERIFY(f.messages().last().startsWith("新开帐户\r\n用户名：s1002"));
}

void tst_DemoAccountForms::passwordChecksBeforeSending_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::newRow("differ in case only") << "Abc" << "abc" << "修改密码\r\n 两次输入新密码不一样.";
    // One empty field is told as a mismatch, not as an empty password; the other text is for two
    // fields that are both empty and therefore equal.
    QTest::newRow("second one missing") << "abc" << "" << "修改密码\r\n 两次输入新密码不一样.";
    QTest::newRow("both empty") << "" << "" << "修改密码\r\n 密码不能为空.";
}

void tst_DemoAccountForms::passwordChecksBeforeSending()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    TradeSessionFixture f;
    QPointer<QPeltClient_ChangePasswordWindow> form = openPasswordChange();
    QVERIFY(form);
    fill(form, {{"m_olePasswordLineEdit", "old"}, {"m_newPasswordLineEdit1", first}, {"m_newPasswordLineEdit", second}});
    click(form, "m_changePasswordPushButton");
    QTest::qWait(100);
    QCOMPARE(f.messages(), QStringList{message});
    QVERIFY(f.web.requests().filter(kHandler).isEmpty());
}

void tst_DemoAccountForms::passwordQuery()
{
    TradeSessionFixture f;
    // The name logged in with is the logname expected in the query below; the form has no field
    // for it.
    f.login(QStringLiteral("moni01"));
    QPointer<QPeltClient_ChangePasswordWindow> form = openPasswordChange();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("修改密码"));
    for (const char* name : {"m_olePasswordLineEdit", "m_newPasswordLineEdit1", "m_newPasswordLineEdit"})
        QCOMPARE(form->findChild<QLineEdit*>(name)->echoMode(), QLineEdit::Password);
    // An empty old password goes as the digest of the empty text.
    fill(form, {{"m_olePasswordLineEdit", ""}, {"m_newPasswordLineEdit1", "new"}, {"m_newPasswordLineEdit", "new"}});
    click(form, "m_changePasswordPushButton");
    QVERIFY(!enabled(form, "m_changePasswordPushButton"));
    QVERIFY(!enabled(form, "m_cancelPushButton"));
    QVERIFY(requested(f, 1));
    // The test builds both digests itself with the same function. 47 characters are the 32 hex
    // digits of an MD5 digest and 15 dashes between its 16 pairs.
    const QString oldDigest = md5HexDashed(QString());
    const QString newDigest = md5HexDashed(QStringLiteral("new"));
    QCOMPARE(oldDigest.size(), 47);
    QCOMPARE(f.web.requests().filter(kHandler),
             QStringList{kHandler + "flag=23&logname=moni01&oldpwd=" + oldDigest + "&newpwd=" + newDigest});
    // The plain password would appear as "=new". The parameter's name doesn't match, since newpwd
    // follows an ampersand and not an equals sign.
    QVERIFY(!f.web.requests().filter(kHandler).value(0).contains("=new"));
}

void tst_DemoAccountForms::passwordAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("closes");
    // What the host is told to remember: the new password after "T" only.
    QTest::addColumn<QList<QVariantList>>("remembered");
    const QList<QVariantList> none;
    QTest::newRow("A") << QByteArray(R"({"result":"A"})") << QStringList{"非法操作"} << false << none;
    QTest::newRow("B") << QByteArray(R"({"result":"B"})") << QStringList{"修改密码\r\n原始密码输入错误"} << false
                       << none;
    // The host gets the login name and the new password as typed, "b", not its digest. The values
    // match what passwordAnswers() logs in with and fills in, so they have to be changed together.
    QTest::newRow("T") << QByteArray(R"({"result":"T"})") << QStringList{"密码修改完成"} << true
                       << QList<QVariantList>{QVariantList{"moni01", "b"}};
    // An answer without a result the form knows is the server's error.
    const QStringList serverError{"服务器回应错误(200),修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统"};
    // The result is compared with its case, so "t" is unknown and not a success. The 200 in the
    // text is the HTTP status: the request itself went well, but the body says nothing the form
    // can use.
    QTest::newRow("lower-case t") << QByteArray(R"({"result":"t"})") << serverError << false << none;
    QTest::newRow("not JSON") << QByteArray("T") << serverError << false << none;
    QTest::newRow("empty") << QByteArray() << serverError << false << none;
}

void tst_DemoAccountForms::passwordAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, messages);
    QFETCH(bool, closes);
    QFETCH(QList<QVariantList>, remembered);
    TradeSessionFixture f;
    f.login(QStringLiteral("moni01"));
    // Set as the default answer, so the test needn't spell out a target with two digests in it.
    f.web.setDefaultResponse(KelvoTest_HttpResponder::ok(body));
    QPointer<QPeltClient_ChangePasswordWindow> form = openPasswordChange();
    QVERIFY(form);
    fill(form, {{"m_olePasswordLineEdit", "a"}, {"m_newPasswordLineEdit1", "b"}, {"m_newPasswordLineEdit", "b"}});
    click(form, "m_changePasswordPushButton");
    // Ends on either outcome: the form is gone after "T" or has stopped waiting after the others.
    // isNull() must be asked first, because a null form can't be asked whether it is waiting.
    QVERIFY(kelvoTestWaitFor([&] { return form.isNull() || !form->isWaiting(); }, kKelvoTestPatienceMs));
    QTest::qWait(50);
    QCOMPARE(f.messages(), messages);
    QCOMPARE(form.isNull(), closes);
    if (!closes) {
        QVERIFY(enabled(form, "m_changePasswordPushButton"));
        QVERIFY(enabled(form, "m_cancelPushButton"));
    }
    // Compared for the failing rows too, where both lists must be empty: a password the server
    // didn't accept must not be remembered.
    QList<QVariantList> told;
    for (const auto& response : f.responses) {
        if (response.first == RespPasswordChanged)
            told.append(response.second);
    }
    QCOMPARE(told, remembered);
}

void tst_DemoAccountForms::stalledPasswordChange()
{
    TradeSessionFixture f;
    KelvoTest_HttpResponder::Response late = KelvoTest_HttpResponder::ok(R"({"result":"B"})");
    late.held = true;
    // logname is empty because this test doesn't log in. The target has to match the form's query
    // exactly for the held answer to be used.
    f.web.setResponse(kHandler + "flag=23&logname=&oldpwd=" + md5HexDashed("a") + "&newpwd=" + md5HexDashed("b"), late);
    QPointer<QPeltClient_ChangePasswordWindow> form = openPasswordChange();
    QVERIFY(form);
    form->setReplyIntervalMs(200);
    fill(form, {{"m_olePasswordLineEdit", "a"}, {"m_newPasswordLineEdit1", "b"}, {"m_newPasswordLineEdit", "b"}});
    click(form, "m_changePasswordPushButton");
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages(), QStringList{"网络故障，修改密码超时\r\n\r\n请重试或者用新密码新登录系统"});
    QVERIFY(form);
    // Its wait ended with the time-out: none is told again.
    QVERIFY(!form->isWaiting());
    QVERIFY(enabled(form, "m_changePasswordPushButton"));
    QVERIFY(kelvoTestWaitFor([&] { return f.web.heldConnections().size() == 1; }, kKelvoTestPatienceMs));
    f.web.release();
    // Waits for this very text, since the time-out already fills the list and a test for "not
    // empty" would pass at once.
    QVERIFY(
        kelvoTestWaitFor([&] { return f.messages().contains("修改密码\r\n原始密码输入错误"); }, kKelvoTestPatienceMs));
    // "B" is a refusal, so the form stays even when the answer comes late; a late "T" closes it,
    // as sentAgainAfterItsTimeOut() shows.
    QVERIFY(form);
    QVERIFY(!form->isWaiting());
    // The time-out was said once, the late answer after it.
    QCOMPARE(f.messages(), (QStringList{"网络故障，修改密码超时\r\n\r\n请重试或者用新密码新登录系统",
                                        "修改密码\r\n原始密码输入错误"}));
}

void tst_DemoAccountForms::passwordWithoutResult_data()
{
    // The request went out; what came back carries no result.
    QTest::addColumn<KelvoTest_HttpResponder::Response>("response");
    // The body begins with a success, but the connection drops before its end. The form must not
    // take the part it got for an answer: the user is told to retry or to log in with the new
    // password, since either may now be right.
    KelvoTest_HttpResponder::Response cut = KelvoTest_HttpResponder::ok(R"({"result":"T","pad":"xxxxxxxxxxxx"})");
    cut.failure = KelvoTest_HttpResponder::DropMidBody;
    QTest::newRow("cut off") << cut;
    // Statuses that carry a result are told as the server's answer: see
    // requestFateIsTold.
}

void tst_DemoAccountForms::passwordWithoutResult()
{
    QFETCH(KelvoTest_HttpResponder::Response, response);
    TradeSessionFixture f;
    f.login(QStringLiteral("moni01"));
    f.web.setDefaultResponse(response);
    QPointer<QPeltClient_ChangePasswordWindow> form = openPasswordChange();
    QVERIFY(form);
    fill(form, {{"m_olePasswordLineEdit", "a"}, {"m_newPasswordLineEdit1", "b"}, {"m_newPasswordLineEdit", "b"}});
    click(form, "m_changePasswordPushButton");
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages(), QStringList{"网络故障，修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统"});
    QVERIFY(form);
    QVERIFY(!form->isWaiting());
    QVERIFY(enabled(form, "m_changePasswordPushButton"));
    // With the outcome unknown, the host must keep the password it has.
    for (const auto& told : f.responses)
        QVERIFY(told.first != RespPasswordChanged);
}

void tst_DemoAccountForms::requestFateIsTold_data()
{
    // Where the request goes, how the network stands, the status the
    // service answers with (0 for its default) and what the user is told.
    QTest::addColumn<bool>("application");
    // Three cases: an empty string is put in the setting as it is, "fixture" leaves the setting
    // alone, and anything else is the URL to use instead.
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("network");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Nothing listens on the unused port, so the connection is refused before a byte of the
    // request is written.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/simulate/handler.ashx?")
                                .arg(KelvoTest_TcpServer::unusedPort());
    // The fixture's own service.
    const QString plain = QStringLiteral("fixture");
    // Each form gets eleven rows: five in which nothing goes out, one in which the proxy closes
    // after reading, and five error statuses.
    for (bool application : {true, false}) {
        // Nothing was written.
        const QString unsent = application ? QStringLiteral("开户申请没有发出,请检查网络后重新申请.")
                                           : QStringLiteral("修改密码请求没有发出,请检查网络后重新修改.");
        const char* form = application ? "application" : "password";
        QTest::addRow("%s, service not configured", form) << application << QString() << int(NetworkUp) << 0 << unsent;
        QTest::addRow("%s, service refuses", form) << application << refused << int(NetworkUp) << 0 << unsent;
        QTest::addRow("%s, proxy refuses", form) << application << plain << int(ProxyRefuses) << 0 << unsent;
        QTest::addRow("%s, network unreachable", form)
            << application << plain << int(NetworkUnreachable) << 0 << unsent;
        QTest::addRow("%s, host unreachable", form) << application << plain << int(HostUnreachable) << 0 << unsent;
        // Written, and the connection ended without a status.
        const QString noResult = application
            ? QStringLiteral("申请新开模拟帐户出错.")
            : QStringLiteral("网络故障，修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统");
        // The request was written, so the password form may no longer say that nothing was sent:
        // the server could have changed the password. The application form shows the same text
        // here as for an answer with an error.
        QTest::addRow("%s, proxy closes after the request", form)
            << application << plain << int(ProxyClosesAfterRequest) << 0 << noResult;
        // The server answered with an error: 400 and 418 come from Qt as an
        // invalid operation, 407 as a proxy's demand for credentials.
        for (int status : {400, 404, 407, 418, 500}) {
            // Only the password form names the status, for example 服务器回应错误(404). The application
            // form's text is the same for all five.
            const QString answered = application
                ? QStringLiteral("申请新开模拟帐户出错.")
                : QStringLiteral("服务器回应错误(%1),修改密码没有结果\r\n\r\n请重试或者用新密码新登录系统").arg(status);
            QTest::addRow("%s, status %d", form, status)
                << application << plain << int(NetworkUp) << status << answered;
        }
    }
}

void tst_DemoAccountForms::requestFateIsTold()
{
    // Whether the request was written, went out without a result or was
    // answered with an error, the user is told which, once, and the form
    // stays as it was for another try.
    QFETCH(bool, application);
    QFETCH(QString, service);
    QFETCH(int, network);
    QFETCH(int, status);
    QFETCH(QString, message);
    TradeSessionFixture f;
    f.login(QStringLiteral("moni01"));
    // A reference, so assigning to url changes the setting itself. It is done after the fixture is
    // built and before the form is opened.
    QString& url = application ? registerUrl : SimulateModpwdUrl;
    if (service != QLatin1String("fixture"))
        url = service;
    // Both bodies would be a success with status 200, so a form that looked at the body first
    // would fail these rows.
    if (status != 0) {
        // The body the answer would carry with a success status.
        KelvoTest_HttpResponder::Response answer = KelvoTest_HttpResponder::ok(
            application ? QByteArray(R"({"logname":"s1001","logpwd":"x"})") : QByteArray(R"({"result":"T"})"));
        answer.status = status;
        f.web.setResponse(kApplication, answer);
        f.web.setDefaultResponse(answer);
    }
    // The base type serves both forms, so everything after the opening is written once.
    QPointer<KelvoTrade_WebForm> form;
    const char* press = application ? "m_applyPushButton" : "m_changePasswordPushButton";
    if (application) {
        form = openApplication(f).data();
        QVERIFY(form);
        fill(form, kParticulars);
    } else {
        form = openPasswordChange().data();
        QVERIFY(form);
        fill(form, {{"m_olePasswordLineEdit", "old"}, {"m_newPasswordLineEdit1", "new"}, {"m_newPasswordLineEdit", "new"}});
    }
    // A minute is meant to keep the form's own time-out out of the way, so that the message comes
    // from the network's failure.
    form->setReplyIntervalMs(60000);
    // The manager is a child of the form, so the proxy set on it below applies to this form's
    // requests and not to the whole program. It has to be set before the click.
    QNetworkAccessManager* manager = form->findChild<QNetworkAccessManager*>();
    QVERIFY(manager);
    // Declared out here so that the proxy lives until the test ends; inside the branches below it
    // would be destroyed before the click.
    std::unique_ptr<RefusingSocksProxy> proxy;
    std::unique_ptr<KelvoTest_TcpServer> closingProxy;
    if (network == ProxyRefuses) {
        manager->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), KelvoTest_TcpServer::unusedPort()));
    } else if (network == ProxyClosesAfterRequest) {
        closingProxy.reset(new KelvoTest_TcpServer);
        QVERIFY(closingProxy->isListening());
        // Called with the bytes received so far. Until the blank line that ends an HTTP header is
        // there, it returns no steps and waits for more. Then it drops the header with its four
        // end bytes and closes without a word, so the form sees a request written and no status.
        closingProxy->setHandler([](int, QByteArray& pending) {
            const int end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return KelvoTest_TcpServer::Steps();
            pending.remove(0, end + 4);
            return KelvoTest_TcpServer::Steps{KelvoTest_TcpServer::close()};
        });
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), closingProxy->port()));
    } else if (network != NetworkUp) {
        // The row's number becomes the reply byte, 3 or 4. Qt reports these as different errors,
        // and the form must tell the user for both that nothing was sent.
        proxy.reset(new RefusingSocksProxy(char(network)));
        QVERIFY(proxy->port() != 0);
        manager->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), proxy->port()));
    }
    click(form, press);
    QVERIFY(kelvoTestWaitFor([&] { return !f.messages().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages(), QStringList{message});
    QVERIFY(form);
    QVERIFY(!form->isWaiting());
    QVERIFY(enabled(form, press));
    if (service.isEmpty())
        QVERIFY(f.web.requests().filter(kHandler).isEmpty());
    // Exactly one: an error status must not make the form or Qt send the request again, not even
    // 407, which asks for credentials.
    if (status != 0)
        QCOMPARE(f.web.requests().filter(kHandler).size(), 1);
    // Proof that the request really left, which sets this row apart from those in which the proxy
    // couldn't be reached.
    if (network == ProxyClosesAfterRequest)
        QVERIFY(closingProxy->received(0).contains(kHandler.toLatin1()));
    // No account and no password reach the host from an error.
    for (const auto& told : f.responses)
        QVERIFY(told.first != RespSimulantAccount && told.first != RespPasswordChanged);
}

void tst_DemoAccountForms::sentAgainAfterItsTimeOut_data()
{
    QTest::addColumn<bool>("password"); // else the application
    QTest::addColumn<QByteArray>("firstAnswer");
    // What the user is told after the two time-outs and the first's answer.
    QTest::addColumn<QStringList>("messages");
    // The password the host is told to remember.
    QTest::addColumn<QList<QVariantList>>("remembered");
    const QString passwordTimeOut = QStringLiteral("网络故障，修改密码超时\r\n\r\n请重试或者用新密码新登录系统");
    const QString applicationTimeOut = QStringLiteral("网络故障，申请超时，请重试.");
    // Two messages here, three in the other rows: success closes the form, so the second request's
    // time-out is not told. The host is told "b", the password of the request that succeeded,
    // although the fields hold "c" by then.
    QTest::newRow("password: the first's late success sets the first's password")
        << true << QByteArray(R"({"result":"T"})") << QStringList{passwordTimeOut, "密码修改完成"}
        << QList<QVariantList>{QVariantList{"moni01", "b"}};
    QTest::newRow("password: the first's late refusal")
        << true << QByteArray(R"({"result":"B"})")
        << QStringList{passwordTimeOut, "修改密码\r\n原始密码输入错误", passwordTimeOut} << QList<QVariantList>();
    QTest::newRow("application: the first's late refusal")
        << false << QByteArray(R"({"logname":"未分配","logpwd":"x"})")
        << QStringList{applicationTimeOut, "申请新开模拟帐户出错.", applicationTimeOut} << QList<QVariantList>();
}

void tst_DemoAccountForms::sentAgainAfterItsTimeOut()
{
    QFETCH(bool, password);
    QFETCH(QByteArray, firstAnswer);
    QFETCH(QStringList, messages);
    QFETCH(QList<QVariantList>, remembered);
    TradeSessionFixture f;
    f.login(QStringLiteral("moni01"));
    const char* button = password ? "m_changePasswordPushButton" : "m_applyPushButton";
    // Only the new password varies; the name and the old password "a" are the same in both
    // requests. That gives the two requests different targets.
    const auto passwordTarget = [](const QString& newPassword) {
        return kHandler + "flag=23&logname=moni01&oldpwd=" + md5HexDashed("a") + "&newpwd=" + md5HexDashed(newPassword);
    };
    // Both answers are held: the first goes past its time-out, once the
    // second is held; the second never answers. The server may read the
    // second request before the first, so the first is known by its
    // connection, held before the second is sent.
    KelvoTest_HttpResponder::Response held = KelvoTest_HttpResponder::ok(firstAnswer);
    held.held = true;
    f.web.setResponse(password ? passwordTarget("b") : kApplication, held);
    // replace() works on a copy, so kApplication stays as it is. The other phone number, typed
    // into the form below, makes the second application's target differ from the first.
    f.web.setResponse(password ? passwordTarget("c") : QString(kApplication).replace("1234567", "7654321"), held);
    QPointer<KelvoTrade_WebForm> form;
    if (password)
        form = openPasswordChange().data();
    else
        form = openApplication(f).data();
    QVERIFY(form);
    form->setReplyIntervalMs(1000);
    if (password)
        fill(form, {{"m_olePasswordLineEdit", "a"}, {"m_newPasswordLineEdit1", "b"}, {"m_newPasswordLineEdit", "b"}});
    else
        fill(form, kParticulars);
    click(form, button);
    // One message is the first request's time-out, which must have been told before the second is
    // sent.
    QVERIFY(kelvoTestWaitFor([&] { return f.messages().size() == 1; }, kKelvoTestPatienceMs));
    QVERIFY(kelvoTestWaitFor([&] { return f.web.heldConnections().size() == 1; }, kKelvoTestPatienceMs));
    // Taken while just one connection is held, so it can only be the first request's.
    const int firstConnection = f.web.heldConnections().first();
    QVERIFY(form);
    // The second waits until the test ends its wait.
    form->setReplyIntervalMs(kKelvoTestPatienceMs);
    // Only what differs is typed again. The old password still holds "a" from the first time, as
    // the second target expects.
    if (password)
        fill(form, {{"m_newPasswordLineEdit1", "c"}, {"m_newPasswordLineEdit", "c"}});
    else
        fill(form, {{"m_phoneLineEdit", "7654321"}});
    click(form, button);
    QVERIFY(requested(f, 2));
    QVERIFY(kelvoTestWaitFor([&] { return f.web.heldConnections().size() == 2; }, kKelvoTestPatienceMs));
    // Releases the first answer alone; a release() without an argument, as in the tests above,
    // would not tell the two apart.
    f.web.release(firstConnection);
    QVERIFY(kelvoTestWaitFor([&] { return f.messages().size() >= 2; }, kKelvoTestPatienceMs));
    // The second still waits, unless the first's success closed the form
    // and its wait with it: its button stays, and its wait runs out now.
    if (form && form->isVisible()) {
        QVERIFY(form->isWaiting());
        QVERIFY(!enabled(form, button));
        // Shortening the interval also acts on a wait already running, so the second time-out
        // comes now and the test needn't sit out the long one.
        form->setReplyIntervalMs(0);
    } else {
        QVERIFY(kelvoTestWaitFor([&] { return form.isNull(); }, kKelvoTestPatienceMs));
    }
    // Waits for at least the expected number, then compares the whole list, so the order counts as
    // well: time-out, the first's answer, second time-out.
    QVERIFY(kelvoTestWaitFor([&] { return f.messages().size() >= messages.size(); }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages(), messages);
    QList<QVariantList> told;
    for (const auto& response : f.responses) {
        if (response.first == RespPasswordChanged)
            told.append(response.second);
    }
    QCOMPARE(told, remembered);
}

QTEST_MAIN(tst_DemoAccountForms)
#include "tst_DemoAccountForms.moc"
