/*
 * Submits the password-change dialog against a login server on the loopback interface and checks
 * both ends: the bytes the server receives and the message boxes the user sees. Each test starts
 * with a finished login, whose length in bytes is remembered, so that everything after it belongs
 * to the dialog. The tests fill the form and press OK through enter(), then compare the request,
 * the refusals made before anything is sent, or the reaction to the server's result code. Refusals
 * are proved by the box and by a short wait in which nothing arrives.
 */
#include "DataManagerFixture.h"
#include "GbkCodec.h"
#include "KelvoAnalystUi_MessageBoxHelper.h"
#include "KelvoAnalystUi_ModPwdDlg.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The whole expected message, with the user id 1001 that init() sets up and the closing blank
// line. Both passwords are inserted as they stand, so the caller passes them already escaped or
// digested.
QByteArray request(const QByteArray& oldPassword, const QByteArray& newPassword)
{
    return "{\"cmd\":107,\"UID\":1001,\"SID\":888,\"para\":{\"oldPassword\":\"" + oldPassword + "\",\"newPassword\":\""
        + newPassword + "\"}}\r\n\r\n";
}

} // namespace

// The password-change dialog on a login link to a loopback login server.
class tst_ModPwdDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestIsExact_data();
    void requestIsExact();
    void checks_data();
    void checks();
    void notConnected_data();
    void notConnected();
    void answers_data();
    void answers();
    void dragsWithTheLeftButtonOnly();

private:
    void enter(const QString& oldPassword, const QString& newPassword, const QString& again);
    // What the login server received after the login.
    QByteArray sentAfterLogin() const;

    // Declared so that each object comes after those it uses; cleanup() takes them down from the
    // last to the first.
    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_link;
    std::unique_ptr<KelvoAnalystUi_MessageBoxHelper> m_boxHelper;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_ModPwdDlg> m_dialog;
    int m_loginBytes = 0;
};

void tst_ModPwdDlg::init()
{
    m_f.reset(new DataManagerFixture);
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->answerLogins(1001);
    // An answer that changes nothing, unless a test wants another.
    m_centre->login().setPasswordChangeResult(7);
    // The login runs over a real socket, so the connection is waited for before its bytes are
    // counted. Counting earlier could leave part of the login in what sentAfterLogin() returns.
    QVERIFY(m_f->login(*m_centre, &m_link));
    QTRY_VERIFY_WITH_TIMEOUT(m_link->isConnected(), kKelvoTestPatienceMs);
    m_loginBytes = m_centre->login().server().received(0).size();
    // The dialog's request carries this id as its UID, which request() expects to be 1001.
    m_f->config().userId = 1001;
    m_boxHelper.reset(new KelvoAnalystUi_MessageBoxHelper);
    // The recorder stands ready before the dialog is made, so boxes are noted as texts with their
    // parents.
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    m_dialog.reset(new KelvoAnalystUi_ModPwdDlg);
    m_dialog->show();
}

void tst_ModPwdDlg::cleanup()
{
    m_dialog.reset();
    m_boxes.reset();
    m_boxHelper.reset();
    // The data manager is told to drop the link before the link is deleted, or it would keep a
    // pointer to a destroyed object.
    m_f->dm()->setLoginLink(nullptr);
    m_link.reset();
    m_centre.reset();
    m_f.reset();
}

// Fills the three fields and presses OK with a real click, so the button's own connection is
// tested as well. Whether this ends in a request or a box depends on the texts and the link.
void tst_ModPwdDlg::enter(const QString& oldPassword, const QString& newPassword, const QString& again)
{
    Ui_KelvoAnalystUi_ModPwdDlg* form = m_dialog->form();
    form->mLineEditOldPwd->setText(oldPassword);
    form->mLineEditNewPwd1->setText(newPassword);
    form->mLineEditNewPwd2->setText(again);
    QTest::mouseClick(form->mButtonPwdOk, Qt::LeftButton);
}

QByteArray tst_ModPwdDlg::sentAfterLogin() const
{
    // Cuts the login off the front of the first connection's data. If the login took 120 bytes and
    // 200 have arrived, the last 80 are returned; with nothing new the result is empty.
    return m_centre->login().server().received(0).mid(m_loginBytes);
}

void tst_ModPwdDlg::requestIsExact_data()
{
    QTest::addColumn<unsigned int>("flags");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("as typed") << 0u << "old" << request("old", "new");
    // Under the md5 flag just the old password is replaced by its hex digest; the new one still
    // goes out as typed.
    QTest::newRow("md5 login: the old one as its digest")
        << unsigned(F_USE_MD5_LOGIN) << "old"
        << request(QCryptographicHash::hash("old", QCryptographicHash::Md5).toHex(), "new");
    // The digest depends on the encoding: these three characters are six bytes in GBK but nine in
    // UTF-8, and the server side is expected to match the GBK form.
    QTest::newRow("md5 of the GBK bytes")
        << unsigned(F_USE_MD5_LOGIN) << "旧密码"
        << request(QCryptographicHash::hash(GbkCodec::fromUnicode(QStringLiteral("旧密码")), QCryptographicHash::Md5)
                       .toHex(),
                   "new");
    // The quote travels as a backslash and a quote, so the JSON text does not end early.
    QTest::newRow("a quote cannot break the message") << 0u << "o\"ld" << request("o\\\"ld", "new");
}

void tst_ModPwdDlg::requestIsExact()
{
    QFETCH(unsigned int, flags);
    QFETCH(QString, oldPassword);
    QFETCH(QByteArray, sent);
    // The dialog already exists at this point, so the flags must take effect when OK is pressed
    // and not when the dialog is built.
    m_f->config().flags = flags;
    // The blanks around the first new password are trimmed before the two are compared and before
    // sending: " new " matches "new", and "new" is what the server gets.
    enter(oldPassword, QStringLiteral(" new "), QStringLiteral("new"));
    QTRY_COMPARE_WITH_TIMEOUT(sentAfterLogin(), sent, kKelvoTestPatienceMs);
}

void tst_ModPwdDlg::checks_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("box");

    const QString fifty(50, QLatin1Char('p'));
    const QString fiftyOne(51, QLatin1Char('p'));
    // An empty new password and a different repetition break two rules at once; the box tells
    // which check runs first.
    QTest::newRow("the mismatch comes first") << "old" << "" << "x" << QStringLiteral("两次输入的新密码不一致");
    QTest::newRow("new ones differ") << "old" << "abc" << "abd" << QStringLiteral("两次输入的新密码不一致");
    // Three blanks and one blank differ as typed but are equal once trimmed, so this row passes
    // the mismatch check and stops at the empty one.
    QTest::newRow("blanks only are empty") << "old" << "   " << " " << QStringLiteral("新密码不能为空");
    // 50 and 51 lie on either side of the limit. An empty box text in these rows means that the
    // request is sent.
    QTest::newRow("50 characters are sent") << "old" << fifty << fifty << QString();
    QTest::newRow("51 are refused") << "old" << fiftyOne << fiftyOne << QStringLiteral("新密码长度过长");
    QTest::newRow("an old one of 51 is refused") << fiftyOne << "new" << "new" << QStringLiteral("旧密码长度过长");
    QTest::newRow("an empty old one is sent") << "" << "new" << "new" << QString();
}

void tst_ModPwdDlg::checks()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, again);
    QFETCH(QString, box);
    enter(oldPassword, newPassword, again);
    if (box.isEmpty()) {
        // The start of the message is enough here, as requestIsExact() compares every byte.
        QTRY_VERIFY_WITH_TIMEOUT(sentAfterLogin().startsWith("{\"cmd\":107,"), kKelvoTestPatienceMs);
        QVERIFY(sentAfterLogin().contains(newPassword.trimmed().toLatin1()));
        QCOMPARE(m_boxes->count(), 0);
    } else {
        QCOMPARE(m_boxes->texts(), QStringList{box});
        // That nothing is sent cannot be waited for as a condition, so the test allows a fixed
        // time for a stray request to arrive.
        QTest::qWait(100);
        QCOMPARE(sentAfterLogin(), QByteArray());
    }
    // Open in both cases: a refusal leaves the form for correction, and the result 7 from init()
    // changes nothing.
    QVERIFY(m_dialog->isVisible());
}

void tst_ModPwdDlg::notConnected_data()
{
    QTest::addColumn<bool>("linkAtConstruction");
    QTest::newRow("link gone before the dialog") << false;
    QTest::newRow("link dropped while it is open") << true;
}

void tst_ModPwdDlg::notConnected()
{
    QFETCH(bool, linkAtConstruction);
    if (!linkAtConstruction) {
        // The dialog from init() was built with a link, so it is replaced by one that finds none.
        // The link object itself stays alive and is released in cleanup().
        m_dialog.reset();
        m_f->dm()->setLoginLink(nullptr);
        m_dialog.reset(new KelvoAnalystUi_ModPwdDlg);
        m_dialog->show();
    } else {
        m_link->stop();
        // Stopping may take effect later, and a submit before that could still go out.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->isConnected(), kKelvoTestPatienceMs);
    }
    enter(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("提交失败")});
    QVERIFY(m_dialog->isVisible());
    QTest::qWait(100);
    QCOMPARE(sentAfterLogin(), QByteArray());
}

// The open column tells whether the dialog stays, and oldLeft what remains in the old password
// field. After result 3 the old password is cleared for another try while the new one is kept.
void tst_ModPwdDlg::answers_data()
{
    QTest::addColumn<int>("rst");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("oldLeft");
    QTest::newRow("0: changed") << 0 << QStringList{QStringLiteral("密码修改成功")} << false << "old";
    QTest::newRow("3: wrong password") << 3 << QStringList{QStringLiteral("密码错误")} << true << "";
    QTest::newRow("7: nothing") << 7 << QStringList() << true << "old";
}

void tst_ModPwdDlg::answers()
{
    QFETCH(int, rst);
    QFETCH(QStringList, boxes);
    QFETCH(bool, open);
    QFETCH(QString, oldLeft);
    m_centre->login().setPasswordChangeResult(rst);
    // The waiter is set up before the click, so an answer that comes at once is not missed.
    KelvoTest_SignalWaiter answered(m_link.get(), &KelvoAnalyst_LoginInterface::signal_ModPwdMsg);
    enter(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    QVERIFY(answered.wait(1));
    // For result 7 the expected list is empty and matches immediately. The wait for the signal
    // above is what makes sure the answer has arrived by then.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), boxes, kKelvoTestPatienceMs);
    // Each box opens over the dialog it answers.
    for (const KelvoTest_MessageBoxRecorder::Box& box : m_boxes->boxes())
        QCOMPARE(box.parent, static_cast<QWidget*>(m_dialog.get()));
    // Leaves a moment for the dialog to close, or not, after its box.
    QTest::qWait(20);
    QCOMPARE(m_dialog->isVisible(), open);
    QCOMPARE(m_dialog->form()->mLineEditOldPwd->text(), oldLeft);
    QCOMPARE(m_dialog->form()->mLineEditNewPwd1->text(), QStringLiteral("new"));
}

void tst_ModPwdDlg::dragsWithTheLeftButtonOnly()
{
    const QPoint start = m_dialog->pos();
    // Sends press, move and release straight to the dialog, so the real cursor plays no part. The
    // global position moves by 30,20 between press and release.
    auto drag = [this](Qt::MouseButton button) {
        const QPoint at(200, 230);
        const QPoint global = m_dialog->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QApplication::sendEvent(m_dialog.get(), &press);
        // A move has no button of its own in Qt; the held one is passed in the set of pressed
        // buttons. A dialog that decides by the button held must look there.
        QMouseEvent move(QEvent::MouseMove, at + QPoint(30, 20), global + QPoint(30, 20), Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(m_dialog.get(), &move);
        // The local point is the one of the press again, since a window that followed the cursor
        // keeps it under the same spot.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global + QPoint(30, 20), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(m_dialog.get(), &release);
    };
    // The right button goes first, while the dialog still stands at its start, so the left drag
    // can be measured from the same point.
    drag(Qt::RightButton);
    QCOMPARE(m_dialog->pos(), start);
    drag(Qt::LeftButton);
    QCOMPARE(m_dialog->pos(), start + QPoint(30, 20));
}

int main(int argc, char* argv[])
{
    tst_ModPwdDlg test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_ModPwdDlg.moc"
