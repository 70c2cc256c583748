/*
 * Drives the registration page of the login dialog with simulated keys and clicks, against a
 * loopback server that answers command 202, the request for a check code, and 201, the
 * registration itself. Before each test the dialog is shown and switched to that page. Tests of
 * the exchange set a reply, obtain a code through getCheckSum(), complete the form with fill() and
 * submit it, then compare the raw requests, the recorded message boxes and the state of the form.
 * The others set widget states directly and measure grabbed pictures for caption, contrast and
 * focus mark. Order matters in the exchange: a reply has to be set before the action that asks for
 * it.
 */
#include "DataManagerFixture.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_LoginRegisterWire.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_RegisterServer.h"
#include "KelvoTest_TextInk.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_Login.h"

#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

const QString kPhone = QStringLiteral("13800000000");
// Compared byte for byte, including the order of the fields and the blank line that ends the
// request. It contains the number of kPhone, so the two have to change together.
const QByteArray kCheckSumRequest
    = "{\"cmd\":202,\"UID\":-1,\"SID\":888,\"para\":{\"phoneNumber\":\"13800000000\"}}"
      "\r\n\r\n";
// 76 is the checksum that goes with the captcha 123456. Tests that need a registration to be sent
// use this pair; with 77 the same captcha is rejected before anything is sent.
const QByteArray kChecksum76 = "{\"rst\":0,\"para\":{\"checksum\":\"76\"}}";

// A reply of the server that closes without answering.
const QByteArray kNoReply;

} // namespace

// The login dialog's registration page against a loopback registration
// server, without trading.
class tst_LoginRegister : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestsAreExact();
    void checkSumReplies_data();
    void checkSumReplies();
    void countDownCaptions();
    void checkSumCaptionsReadWhole_data();
    void checkSumCaptionsReadWhole();
    void disabledButtonsLookDisabledAndRead_data();
    void disabledButtonsLookDisabledAndRead();
    void keyboardFocusIsMarked_data();
    void keyboardFocusIsMarked();
    void submitChecks_data();
    void submitChecks();
    void registerReplies_data();
    void registerReplies();
    void phoneDigits_data();
    void phoneDigits();
    void pagesResetTheForm();

private:
    Ui_KelvoAnalystUi_Login* form() const { return m_dialog->form(); }
    void typePhone(const QString& phone);
    // Types the number, asks for a code and waits for the answer.
    void getCheckSum(const QByteArray& reply);
    // Sends the keys to the three edits directly without moving the focus, so filling them does
    // not count as leaving the number's edit.
    void fill(const QString& password, const QString& repeat, const QString& captcha);
    // The dialog's widget of that name, on its page, the page shown.
    QWidget* shownWidget(const QString& name);

    // Listed in the order init() creates them, each resting on earlier ones: the server's port
    // goes into the fixture's configuration, and the dialog comes last, when the recorder for its
    // boxes is already there.
    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoTest_RegisterServer> m_server;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_Login> m_dialog;
};

void tst_LoginRegister::init()
{
    m_f.reset(new DataManagerFixture);
    m_server.reset(new KelvoTest_RegisterServer);
    KelvoAnalyst_ConfigHelper& config = m_f->config();
    // The configuration is complete before the window and the dialog are built, so both start out
    // with registration switched on and the loopback server as its address.
    config.flags = F_USE_REGISTER;
    config.loginIp = QStringLiteral("127.0.0.1");
    config.registerPort = m_server->port();
    m_window.reset(new KelvoAnalystUi_MainWindow);
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    m_dialog.reset(new KelvoAnalystUi_Login(false));
    m_dialog->show();
    // Leaving an edit needs the active window.
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
    // Gets to the page as a user would, through the button on the login page. Every test therefore
    // begins with page1 showing.
    QTest::mouseClick(form()->RegisterIdBtn, Qt::LeftButton);
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->page1);
}

void tst_LoginRegister::cleanup()
{
    // Reverse of init(): the dialog goes first, while the recorder, the server and the
    // configuration it works with still exist.
    m_dialog.reset();
    m_boxes.reset();
    m_window.reset();
    m_server.reset();
    m_f.reset();
}

void tst_LoginRegister::typePhone(const QString& phone)
{
    // Simulated keys reach a widget even without focus. The number's edit is given it here because
    // leaving this edit is itself a way of asking for a code, which phoneDigits() relies on.
    form()->RegisterPhone->setFocus();
    QTest::keyClicks(form()->RegisterPhone, phone);
}

void tst_LoginRegister::getCheckSum(const QByteArray& reply)
{
    m_server->setReply(202, reply);
    typePhone(kPhone);
    QVERIFY(form()->CheckSumBtn->isEnabled());
    QTest::mouseClick(form()->CheckSumBtn, Qt::LeftButton);
    // Checked straight after the click, before the event loop can deliver an answer: the button
    // must show that it is asking and refuse a second click. The wait below ends with any other
    // caption, so success and failure both return to the caller.
    QCOMPARE(form()->CheckSumBtn->text(), QStringLiteral("正在获取验证码"));
    QVERIFY(!form()->CheckSumBtn->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(form()->CheckSumBtn->text() != QStringLiteral("正在获取验证码"), kKelvoTestPatienceMs);
}

void tst_LoginRegister::fill(const QString& password, const QString& repeat, const QString& captcha)
{
    QTest::keyClicks(form()->RegisterPassword, password);
    QTest::keyClicks(form()->RegisterPasswordRepeat, repeat);
    QTest::keyClicks(form()->RegisterCaptChar, captcha);
}

void tst_LoginRegister::requestsAreExact()
{
    getCheckSum(kChecksum76);
    // One request, although a code can be asked for both by the button and by leaving the number's
    // edit. The two ways must not add up to two codes.
    QCOMPARE(m_server->requests(), QList<QByteArray>{kCheckSumRequest});

    m_server->setReply(201, "{\"rst\":0}");
    // The quote inside the password shows that it is escaped in the JSON: a\"b has to arrive, or
    // the text would end after its first letter.
    fill(QStringLiteral("a\"b"), QStringLiteral("a\"b"), QStringLiteral("123456"));
    QVERIFY(form()->SendRegisterBtn->isEnabled());
    // The number's edit keeps the focus: disabling the page moves it away,
    // which must not ask for a new code in the middle of the registration.
    form()->RegisterPhone->setFocus();
    // click() triggers the button without moving the focus as a mouse press might, so the number's
    // edit still has it when the page is disabled.
    form()->SendRegisterBtn->click();
    QVERIFY(m_server->waitForRequests(2));
    QCOMPARE(m_server->requests().at(1),
             QByteArray("{\"cmd\":201,\"UID\":-1,\"SID\":888,\"para\":{\"phoneNumber\":\"13800000000\",\"captcha\":\"123456\","
                        "\"password\":\"a\\\"b\",\"checksum\":\"76\"}}"
                        "\r\n\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{QStringLiteral("注册成功")}, kKelvoTestPatienceMs);
    // Counted again after the success box, when a code wrongly asked for by the lost focus would
    // appear as a third request.
    QCOMPARE(m_server->requests().size(), 2);
}

void tst_LoginRegister::checkSumReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("cleared");

    const QString failed = QStringLiteral("获取验证码失败(重试)");
    QTest::newRow("rst 0 with checksum counts down")
        << kChecksum76 << QStringLiteral("已发送,60") << QStringList() << false;
    // The one reply that empties the form and brings up a box. The other failures keep what was
    // typed and only change the caption to offer a retry.
    QTest::newRow("rst 12: the number is known")
        << QByteArray("{\"rst\":12}") << QStringLiteral("发送验证码") << QStringList{QStringLiteral("手机号已注册")}
        << true;
    // Carries a valid checksum all the same, so the row shows that rst decides and that a checksum
    // alone does not start the count-down.
    QTest::newRow("rst 5") << QByteArray("{\"rst\":5,\"para\":{\"checksum\":\"76\"}}") << failed << QStringList() << false;
    QTest::newRow("rst 0 without checksum") << QByteArray("{\"rst\":0}") << failed << QStringList() << false;
    QTest::newRow("no JSON") << QByteArray("garbage") << failed << QStringList() << false;
    QTest::newRow("no rst is no success")
        << QByteArray("{\"para\":{\"checksum\":\"76\"}}") << failed << QStringList() << false;
    QTest::newRow("rst as text is no success")
        << QByteArray("{\"rst\":\"0\",\"para\":{\"checksum\":\"76\"}}") << failed << QStringList() << false;
    QTest::newRow("no reply") << kNoReply << failed << QStringList() << false;
}

void tst_LoginRegister::checkSumReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(bool, cleared);
    // Filled before the code is asked for, so that the reply has something to clear or to leave
    // alone.
    fill(QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("12"));
    getCheckSum(reply);
    // A busy machine may have counted a second already.
    const QString shown = form()->CheckSumBtn->text();
    QVERIFY2(shown == caption || (caption == QStringLiteral("已发送,60") && shown == QStringLiteral("已发送,59")),
             qPrintable(shown));
    QCOMPARE(m_boxes->texts(), boxes);
    const bool counting = m_dialog->countDown()->state() == QTimeLine::Running;
    QCOMPARE(counting, caption.startsWith(QStringLiteral("已发送")));
    // Counting down the button waits; after a failure it offers a retry.
    QCOMPARE(form()->CheckSumBtn->isEnabled(), !counting && !cleared);
    const QStringList texts{form()->RegisterPhone->text(), form()->RegisterPassword->text(),
                            form()->RegisterPasswordRepeat->text(), form()->RegisterCaptChar->text()};
    const QStringList expected = cleared ? QStringList{"", "", "", ""} : QStringList{kPhone, "pw", "pw", "12"};
    QCOMPARE(texts, expected);
}

void tst_LoginRegister::countDownCaptions()
{
    getCheckSum(kChecksum76);
    QTimeLine* countDown = m_dialog->countDown();
    QCOMPARE(countDown->duration(), 60000);
    // The time line's current time is the time left, and the caption shows its whole seconds:
    // 30,500 ms reads as 30 and 999 ms as 0. Setting it directly saves the test a minute of
    // waiting.
    countDown->setCurrentTime(30500);
    QCOMPARE(form()->CheckSumBtn->text(), QStringLiteral("已发送,30"));
    countDown->setCurrentTime(999);
    QCOMPARE(form()->CheckSumBtn->text(), QStringLiteral("已发送,0"));
    // At 0 seconds shown, up to 999 ms still remain, so the button has to stay off until the time
    // line has really stopped.
    QVERIFY(!form()->CheckSumBtn->isEnabled());
    // The end of the count-down offers a new code.
    countDown->setCurrentTime(0);
    QTRY_COMPARE_WITH_TIMEOUT(countDown->state(), QTimeLine::NotRunning, kKelvoTestPatienceMs);
    QCOMPARE(form()->CheckSumBtn->text(), QStringLiteral("发送验证码"));
    QVERIFY(form()->CheckSumBtn->isEnabled());
}

void tst_LoginRegister::checkSumCaptionsReadWhole_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("waiting for a number") << QStringLiteral("发送验证码") << false;
    QTest::newRow("offered") << QStringLiteral("发送验证码") << true;
    QTest::newRow("asking") << QStringLiteral("正在获取验证码") << false;
    QTest::newRow("counting down") << QStringLiteral("已发送,60") << false;
    QTest::newRow("failed") << QStringLiteral("获取验证码失败(重试)") << true;
}

// The check-code button in each of its states: the same width, its caption
// whole inside it and clear of its ground.
void tst_LoginRegister::checkSumCaptionsReadWhole()
{
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QPushButton* button = form()->CheckSumBtn;
    // Settles any pending layout first, so that the width taken is the final one and a later
    // difference can come only from the caption.
    form()->page1->layout()->activate();
    const int width = button->width();
    // Caption and state are set on the button directly, without the server; the rows pair them the
    // way the dialog does.
    button->setText(caption);
    button->setEnabled(enabled);
    form()->page1->layout()->activate();
    QCOMPARE(button->width(), width);
    const QImage picture = button->grab().toImage();
    const QRect ink = KelvoTest_TextInk::inkBox(picture, 60);
    QVERIFY2(ink.isValid(), "no caption to be seen");
    // QRect's right() is the last column inside the box. In a picture 100 wide, with columns 0 to
    // 99, the ink must lie within 2 to 97, which leaves two clear columns on either side; a
    // cut-off caption would reach the edge.
    QVERIFY2(ink.left() >= 2 && ink.right() <= picture.width() - 3,
             qPrintable(QStringLiteral("ink %1 to %2 of %3").arg(ink.left()).arg(ink.right()).arg(picture.width())));
    const int contrast = KelvoTest_TextInk::contrast(picture, picture.rect());
    QVERIFY2(contrast >= 100, qPrintable(QString::number(contrast)));
}

QWidget* tst_LoginRegister::shownWidget(const QString& name)
{
    // Returns null for an unknown name, which callers must check. Otherwise the page holding the
    // widget is brought to the front and its layout settled, since a widget on a hidden page may
    // not have its final size when it is grabbed.
    QWidget* widget = m_dialog->findChild<QWidget*>(name);
    if (!widget)
        return nullptr;
    for (QWidget* page : {form()->page0, form()->page1}) {
        if (page->isAncestorOf(widget))
            form()->stackedWidget->setCurrentWidget(page);
    }
    form()->stackedWidget->currentWidget()->layout()->activate();
    return widget;
}

void tst_LoginRegister::disabledButtonsLookDisabledAndRead_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"UserLoginBtn", "VisitorUserLoginBtn", "RegisterIdBtn", "CheckSumBtn", "SendRegisterBtn",
                             "CancelRegisterBtn"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every filled button of the dialog, disabled: on another ground than when
// enabled, its caption clear of it.
void tst_LoginRegister::disabledButtonsLookDisabledAndRead()
{
    QFETCH(QString, name);
    QWidget* button = shownWidget(name);
    QVERIFY(button);
    // Enabled by force: the check-code button, for one, starts out disabled for lack of a number,
    // and both pictures would then show the same state.
    button->setEnabled(true);
    const QRgb enabled = KelvoTest_TextInk::ground(button->grab().toImage());
    button->setEnabled(false);
    const QImage picture = button->grab().toImage();
    const QRgb disabled = KelvoTest_TextInk::ground(picture);
    // Adds up the differences of the three channels. Going from grey 200 to grey 180 changes each
    // by 20 and just reaches the 60 asked for below.
    const int apart = qAbs(qRed(enabled) - qRed(disabled)) + qAbs(qGreen(enabled) - qGreen(disabled))
        + qAbs(qBlue(enabled) - qBlue(disabled));
    // The mask drops the alpha byte, so the message shows the six hex digits of the colour.
    QVERIFY2(apart >= 60, qPrintable(QStringLiteral("ground %1 enabled, %2 disabled")
                                         .arg(enabled & 0xffffff, 6, 16)
                                         .arg(disabled & 0xffffff, 6, 16)));
    const int contrast = KelvoTest_TextInk::contrast(picture, picture.rect());
    QVERIFY2(contrast >= 100, qPrintable(QString::number(contrast)));
}

void tst_LoginRegister::keyboardFocusIsMarked_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"chk_remember", "chk_autologin", "UserLoginBtn", "VisitorUserLoginBtn",
                             "RegisterIdBtn", "CheckSumBtn", "SendRegisterBtn", "CancelRegisterBtn"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Tabbed to, each button and check box shows the user where the keyboard is.
void tst_LoginRegister::keyboardFocusIsMarked()
{
    QFETCH(QString, name);
    QWidget* target = shownWidget(name);
    QVERIFY(target);
    // Tab passes over disabled widgets, so the target has to be enabled before the walk starts.
    target->setEnabled(true);
    QLineEdit* start = form()->stackedWidget->currentWidget()->findChild<QLineEdit*>();
    QVERIFY(start);
    // Begins at a text field on the same page, so that the first picture shows the target without
    // focus and the walk stays close to it.
    start->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(start), kKelvoTestPatienceMs);
    const QImage unfocused = target->grab().toImage();
    // The limit of 40 ends the walk when the target cannot be reached by Tab; the comparison after
    // it then fails instead of the loop running for ever.
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    const QImage focused = target->grab().toImage();
    // Both pictures are read with the same coordinates below, so they have to be equally large.
    QCOMPARE(focused.size(), unfocused.size());
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x)
            changed += qAbs(qGray(focused.pixel(x, y)) - qGray(unfocused.pixel(x, y))) >= 60;
    }
    // A mark that stands out, not a faint line or a stray pixel: at least
    // a line along the widget, clearly lighter or darker.
    QVERIFY2(changed >= target->width() / 2, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
}

void tst_LoginRegister::submitChecks_data()
{
    QTest::addColumn<QString>("checksum");
    QTest::addColumn<QString>("captcha");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("box");

    QTest::newRow("123456 and 76 leave 1") << "76" << "123456" << "secret" << QString();
    QTest::newRow("123456 and 77 do not") << "77" << "123456" << "secret" << QStringLiteral("输入验证码错误");
    // A value too large to be read must not slip through as a right code merely because it turns
    // into 0.
    QTest::newRow("past 32 bits reads as 0") << "9999" << "999999" << "secret" << QStringLiteral("输入验证码错误");
    QTest::newRow("passwords differ") << "76" << "123456" << "secreT" << QStringLiteral("两次输入的密码不一致");
}

void tst_LoginRegister::submitChecks()
{
    QFETCH(QString, checksum);
    QFETCH(QString, captcha);
    QFETCH(QString, repeat);
    QFETCH(QString, box);
    m_server->setReply(201, "{\"rst\":0}");
    getCheckSum("{\"rst\":0,\"para\":{\"checksum\":\"" + checksum.toLatin1() + "\"}}");
    fill(QStringLiteral("secret"), repeat, captcha);
    // The button is on even for a wrong code or differing passwords. These are checked when it is
    // pressed, so the row gets as far as its message box.
    QVERIFY(form()->SendRegisterBtn->isEnabled());
    QTest::mouseClick(form()->SendRegisterBtn, Qt::LeftButton);
    if (box.isEmpty()) {
        // Two requests in all, the one for the code and then the registration.
        QVERIFY(m_server->waitForRequests(2));
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{QStringLiteral("注册成功")}, kKelvoTestPatienceMs);
        return;
    }
    QCOMPARE(m_boxes->texts(), QStringList{box});
    // Allows a registration sent by mistake the time to arrive. After it the server must still
    // have seen the code request alone, and the page must be usable again.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY(form()->RegisterPhone->isEnabled());
}

void tst_LoginRegister::registerReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("rst 0") << QByteArray("{\"rst\":0}") << true;
    QTest::newRow("rst 1") << QByteArray("{\"rst\":1}") << false;
    QTest::newRow("no rst") << QByteArray("{}") << false;
    QTest::newRow("no JSON") << QByteArray("garbage") << false;
    // The server closing without an answer has to end the waiting like any refusal, or the page
    // would stay disabled.
    QTest::newRow("no reply") << kNoReply << false;
}

void tst_LoginRegister::registerReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    getCheckSum(kChecksum76);
    m_server->setReply(201, reply);
    fill(QStringLiteral("newpass"), QStringLiteral("newpass"), QStringLiteral("123456"));
    QTest::mouseClick(form()->SendRegisterBtn, Qt::LeftButton);
    // The dialog waits, busy, for the answer.
    QVERIFY(!form()->RegisterPhone->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, kKelvoTestPatienceMs);
    QCOMPARE(m_boxes->texts().first(), ok ? QStringLiteral("注册成功") : QStringLiteral("注册失败"));
    // Over the login dialog, not the main window waiting hidden.
    QCOMPARE(m_boxes->boxes().first().parent, static_cast<QWidget*>(m_dialog.get()));
    QVERIFY(form()->RegisterPhone->isEnabled());
    // Success leads to the login page with the new number and password already entered. Failure
    // stays on the registration page and leaves the login fields empty.
    QCOMPARE(form()->stackedWidget->currentWidget(), ok ? form()->page0 : form()->page1);
    QCOMPARE(form()->UserNameEdit->text(), ok ? kPhone : QString());
    QCOMPARE(form()->UserPwdEdit->text(), ok ? QStringLiteral("newpass") : QString());
    // Filling in the login fields must not start a login by itself.
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
}

void tst_LoginRegister::phoneDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("sends");
    QTest::newRow("ten digits") << "1380000000" << "1380000000" << false;
    QTest::newRow("eleven digits") << "13800000000" << "13800000000" << true;
    QTest::newRow("letters are refused") << "13a8000000000" << "13800000000" << true;
    // Digits past the eleventh are dropped at the end, so the number does not finish in 99.
    QTest::newRow("at most eleven") << "1380000000099" << "13800000000" << true;
}

void tst_LoginRegister::phoneDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, sends);
    m_server->setReply(202, kChecksum76);
    typePhone(typed);
    QCOMPARE(form()->RegisterPhone->text(), kept);
    QCOMPARE(form()->CheckSumBtn->isEnabled(), sends);
    // Leaving the edit asks for a code without a click.
    form()->RegisterPassword->setFocus();
    // That something does not happen can only be seen by waiting, hence 200 ms for an incomplete
    // number. For a complete one the wait for the request below is enough.
    QTest::qWait(sends ? 0 : 200);
    if (sends) {
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(m_server->requests(), QList<QByteArray>{kCheckSumRequest});
        QTRY_VERIFY_WITH_TIMEOUT(form()->CheckSumBtn->text().startsWith(QStringLiteral("已发送,")),
                                 kKelvoTestPatienceMs);
    } else {
        QCOMPARE(m_server->server().connectionCount(), 0);
        QCOMPARE(form()->CheckSumBtn->text(), QStringLiteral("发送验证码"));
    }
}

void tst_LoginRegister::pagesResetTheForm()
{
    getCheckSum(kChecksum76);
    fill(QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("123456"));
    QVERIFY(form()->SendRegisterBtn->isEnabled());
    QTest::mouseClick(form()->CancelRegisterBtn, Qt::LeftButton);
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->page0);
    // Cancelling has to stop the count-down too; left running, it would go on changing the
    // button's caption behind the login page.
    QCOMPARE(m_dialog->countDown()->state(), QTimeLine::NotRunning);
    m_dialog->showRegisterPage();
    QCOMPARE(form()->stackedWidget->currentWidget(), form()->page1);
    for (QLineEdit* edit : form()->page1->findChildren<QLineEdit*>())
        QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
    QCOMPARE(form()->CheckSumBtn->text(), QStringLiteral("发送验证码"));
    QVERIFY(!form()->CheckSumBtn->isEnabled());
    // The stored code is forgotten: a full form cannot be sent without a new one.
    m_server->setReply(202, kNoReply);
    typePhone(kPhone);
    fill(QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("123456"));
    QVERIFY(!form()->SendRegisterBtn->isEnabled());
    // The keypad's Enter and Return do nothing on this page.
    QTest::keyClick(m_dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
    QCOMPARE(m_boxes->count(), 0);
}

int main(int argc, char* argv[])
{
    // A main of its own instead of QTEST_MAIN, because the test object is run through a helper
    // that is also given the script folder. The helper's result becomes the exit code, which is
    // how a failed test reaches the caller.
    tst_LoginRegister test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_LoginRegister.moc"
