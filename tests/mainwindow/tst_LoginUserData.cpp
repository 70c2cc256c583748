/*
 * Checks how remembered accounts travel between the file userdata.data, which holds the names, the
 * keyring, which holds the passwords, and the login dialog's fields. Qt Test calls init() before a
 * test row and cleanup() after it, so a row starts with a new keyring, login server, main window
 * and dialog. A test usually seeds accounts with remember(), which saves through the dialog that
 * is open, and then calls reopen(), whose new dialog loads what was saved. From there it acts on
 * the dialog through its fields or with key and mouse events. The outcome is read from the fields,
 * the keyring, the requests at the server and the recorded message boxes.
 */
#include "DataManagerFixture.h"
#include "DirBase.h"
#include "ITradeInf.h"
#include "KelvoAnalystUi_Login.h"
#include "KelvoAnalystUi_Login_UserData.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_ModPwdDlg.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "QProgressIndicator.h"
#include "Ui_KelvoAnalystUi_Login.h"
#include "Ui_KelvoAnalystUi_ModPwdDlg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QStackedWidget>
#include <QCompleter>
#include <QAbstractItemView>
#include <QPointer>
#include <QLineEdit>
#include <QStringListModel>
#include <QtTest>

namespace {

using Passwords = QMap<QString, QString>;

// The permissions of the file's owner (as its owner) and of everybody else.
const QFile::Permissions kOwnAndOthers = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// A QString as QDataStream version 12 writes it.
QByteArray streamed(const QString& text)
{
    // QDataStream tells a null string from an empty one: null is the length ffffffff, empty is the
    // length 00000000. The expected file in fileIsByteExactWithoutPasswords() contains both.
    if (text.isNull())
        return QByteArray::fromHex("ffffffff");
    QByteArray bytes;
    // The length counts bytes, not characters: "V01" has three UTF-16 units, so its length is 6.
    const quint32 size = quint32(text.size() * 2);
    // Highest byte first, as the stream's default byte order has it; char() keeps the low eight
    // bits of the shifted value. The length 6 comes out as 00 00 00 06.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(size >> shift));
    // Two bytes for a UTF-16 unit, the high one first: "u1" becomes 00 75 00 31.
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return bytes;
}

// A file that cannot be opened gives an empty array, so a missing file shows up as a failed
// comparison in the caller.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so the old content is gone even when the new one is shorter.
// The file is closed when the function returns, so a dialog opened afterwards reads the complete
// bytes.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The remembered accounts: the file, the keyring and the dialog's fields.
class tst_LoginUserData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileIsByteExactWithoutPasswords();
    void otherVersionIsDeletedShortFileLoadsNothing();
    void formerPasswordsMoveToTheKeyring();
    void fillDialog_data();
    void fillDialog();
    void prepareAndCommit_data();
    void prepareAndCommit();
    void boxesCouple_data();
    void boxesCouple();
    void leavingTheNameFillsThePassword();
    void anEmptyNameTicksNeitherBox_data();
    void anEmptyNameTicksNeitherBox();
    void everyWayANameComesInFillsItsPassword_data();
    void everyWayANameComesInFillsItsPassword();
    void completerOffersRememberedUsers();
    void onlyTheShownAccountIsRead_data();
    void onlyTheShownAccountIsRead();
    void automaticLoginDuringConstruction_data();
    void automaticLoginDuringConstruction();
    void aLoginWritesOnlyWhatChanged_data();
    void aLoginWritesOnlyWhatChanged();
    void aHeldKeyringNeverHoldsTheDialog();
    void whileThePasswordIsRead_data();
    void whileThePasswordIsRead();
    void aDialogClosedWhileThePasswordIsRead();
    void aChangedPasswordLogsInNextTime_data();
    void aChangedPasswordLogsInNextTime();

private:
    QString filePath() const { return DirBase::filePath(QStringLiteral("userdata.data")); }
    // A new dialog over what is saved now.
    void reopen(bool autoLogin = false);
    // Saves these remembered accounts through a dialog's UserData.
    void remember(const QString& last, const QString& automatic, const Passwords& passwords);
    // The form belongs to the current dialog and goes with it. Call this again after reopen()
    // instead of keeping the pointer.
    Ui_KelvoAnalystUi_Login* form() const { return m_dialog->form(); }

    // cleanup() takes these down in an order of its own. The dialog, declared last, would also be
    // the first to go if the members were destroyed by the class.
    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    // Its entries are keyed by the pair of "kelvotest" and the user name. Tests also use its logs
    // of reads and writes, and can hold it or make it unavailable.
    std::unique_ptr<KelvoTest_MemoryKeyring> m_keyring;
    std::unique_ptr<KelvoAnalystUi_MainWindow> m_window;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
    std::unique_ptr<KelvoAnalystUi_Login> m_dialog;
};

// Runs for a row of test data too, not just once for a test function, so accounts and settings of
// one row do not reach the next.
void tst_LoginUserData::init()
{
    m_f.reset(new DataManagerFixture);
    m_centre.reset(new KelvoTest_MarketCentre);
    // With this answer a login succeeds. A test that needs a refusal or a delayed reply replaces
    // it afterwards.
    m_centre->answerLogins(7);
    m_keyring.reset(new KelvoTest_MemoryKeyring);
    // The settings are complete before the window and the dialog are built. The port is asked from
    // the running server, so the server has to exist first.
    KelvoAnalyst_ConfigHelper& config = m_f->config();
    config.pinyin = QStringLiteral("kelvotest");
    config.loginIp = QStringLiteral("127.0.0.1");
    config.loginPort = m_centre->login().port();
    m_window.reset(new KelvoAnalystUi_MainWindow);
    // In place before the first dialog, so a box shown while a dialog is being constructed is
    // counted as well.
    m_boxes.reset(new KelvoTest_MessageBoxRecorder(true));
    // remember() saves through an open dialog, so there has to be one before a test body begins.
    reopen();
}

// Qt Test also calls this after a row that failed halfway, so it copes with a dialog in any state.
// The data manager is still needed for stopping the links, which is why the fixture goes last.
void tst_LoginUserData::cleanup()
{
    m_dialog.reset();
    m_boxes.reset();
    m_window.reset();
    m_f->dm()->stopLinks();
    m_f->dm()->setLoginLink(nullptr);
    // Lets queued events and deferred deletions run while the keyring and the server still exist.
    QTest::qWait(20);
    m_keyring.reset();
    m_centre.reset();
    m_f.reset();
}

void tst_LoginUserData::reopen(bool autoLogin)
{
    // Destroyed in a statement of its own: reset(new ...) alone would construct the new dialog
    // while the old one is still alive.
    m_dialog.reset();
    m_dialog.reset(new KelvoAnalystUi_Login(autoLogin));
    // Reading a password from the keyring finishes later than the constructor, so the fields are
    // settled once lookingUp() is false. While the keyring is held this cannot happen, so tests
    // that hold it construct the dialog themselves. On a timeout the macro returns from this
    // helper, not from the calling test.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->userData()->lookingUp(), kKelvoTestPatienceMs);
}

// Replaces the whole set of accounts, it does not add to it. An account with an empty password is
// remembered by name alone. The keyring has to be available here, or the passwords are not stored.
void tst_LoginUserData::remember(const QString& last, const QString& automatic, const Passwords& passwords)
{
    KelvoAnalystUi_Login::UserData* data = m_dialog->userData();
    data->lastUser = last;
    data->autoLoginUser = automatic;
    data->passwords = passwords;
    data->save();
}

void tst_LoginUserData::fileIsByteExactWithoutPasswords()
{
    remember("u1", QString(), Passwords{{"u1", "p1-secret"}, {"u2", ""}});
    // The layout is version, last user, automatic user, number of accounts, then pairs of name and
    // password. The automatic user is a null string here, hence ffffffff. The pairs stand in
    // descending order of name, u2 before u1, and both password slots are empty although u1 has a
    // password.
    const QByteArray expected = streamed("V01") + streamed("u1") + streamed(QString()) + QByteArray::fromHex("00000002")
        + streamed("u2") + streamed("") + streamed("u1") + streamed("");
    QCOMPARE(readFile(filePath()), expected);
    // It names the accounts: the user's alone.
    QCOMPARE(QFileInfo(filePath()).permissions() & kOwnAndOthers, QFile::ReadOwner | QFile::WriteOwner);
    // One entry for two accounts: the empty password of u2 creates none.
    QCOMPARE(m_keyring->secrets(),
             (QMap<KelvoTest_MemoryKeyring::Key, QString>{{{"kelvotest", "u1"}, QStringLiteral("p1-secret")}}));

    reopen();
    // u1 is the last user, so the new dialog shows it and fetches its password from the keyring
    // into the map. The password of an account that is not shown would still be missing here.
    QCOMPARE(m_dialog->userData()->passwords, (Passwords{{"u1", "p1-secret"}, {"u2", ""}}));
    QCOMPARE(m_dialog->userData()->lastUser, QStringLiteral("u1"));
}

void tst_LoginUserData::otherVersionIsDeletedShortFileLoadsNothing()
{
    remember("u1", "u1", Passwords{{"u1", "p1"}});
    const QByteArray whole = readFile(filePath());
    // The file ends with the empty password slot of u1, four zero bytes. Without three of them
    // just that last length is incomplete; the names before it are whole, and still nothing may be
    // loaded.
    QVERIFY(writeFile(filePath(), whole.left(whole.size() - 3)));
    reopen();
    QVERIFY(m_dialog->userData()->passwords.isEmpty());
    QVERIFY(m_dialog->userData()->lastUser.isEmpty());
    // A short file is left where it is, unlike one of another version below.
    QVERIFY(QFile::exists(filePath()));

    // streamed("V01") is 10 bytes long, 4 for the length and 6 for the text. What follows is taken
    // from the complete file, so the version is the one thing that differs.
    QVERIFY(writeFile(filePath(), streamed("V02") + whole.mid(streamed("V01").size())));
    reopen();
    QVERIFY(m_dialog->userData()->passwords.isEmpty());
    QVERIFY(!QFile::exists(filePath()));
}

void tst_LoginUserData::formerPasswordsMoveToTheKeyring()
{
    // A file with a password in it, as an earlier build wrote it.
    const QByteArray former = streamed("V01") + streamed("u1") + streamed("u1") + QByteArray::fromHex("00000001")
        + streamed("u1") + streamed("old-clear");
    QVERIFY(writeFile(filePath(), former));
    reopen();
    // The keyring is still empty at this point, so the text shown can come from nowhere but the
    // file.
    QCOMPARE(form()->UserPwdEdit->text(), QStringLiteral("old-clear"));
    // Loading alone moves nothing; it is saving that empties the slot in the file and puts the
    // password into the keyring.
    m_dialog->userData()->save();
    // The file holds UTF-16, so a search for the plain text would find nothing even if the
    // password were there. The streamed form is what has to be absent.
    QVERIFY(!readFile(filePath()).contains(streamed("old-clear")));
    // Written again, the file an earlier build left readable is the user's
    // alone.
    QCOMPARE(QFileInfo(filePath()).permissions() & kOwnAndOthers, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(m_keyring->secret("kelvotest", "u1"), QStringLiteral("old-clear"));
}

// The rows go down the order in which the dialog picks its account: the automatic user, the last
// user, the user of this run, the first account with a password, the first name. A row leaves the
// choices above its own empty, or the earlier choice would win.
void tst_LoginUserData::fillDialog_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<Passwords>("passwords");
    QTest::addColumn<QString>("runUser");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<bool>("keyring");
    QTest::addColumn<QStringList>("shown"); // name, password, remember, automatic

    // "a" sorts first but has no password, so the rows can tell the first name from the first
    // account with a password.
    const Passwords two{{"a", ""}, {"b", "pb"}};
    QTest::newRow("first run") << "" << "" << Passwords() << "" << false << true << QStringList{"", "", "0", "0"};
    QTest::newRow("the automatic user first") << "b" << "a" << Passwords{{"a", "pa"}, {"b", "pb"}} << "" << false
                                              << true << QStringList{"a", "pa", "1", "1"};
    // "b" has a password, yet the last user "a" is shown: having a password counts only when no
    // user is named by the earlier choices.
    QTest::newRow("then the last user") << "a" << "" << two << "" << false << true << QStringList{"a", "", "0", "0"};
    QTest::newRow("then this run's user") << "" << "" << two << "run" << false << true
                                          << QStringList{"run", "", "0", "0"};
    // The same as the row above except for the visitor flag: "run" is passed over and the choice
    // falls to "b", the first with a password.
    QTest::newRow("not after a visitor login")
        << "" << "" << two << "run" << true << true << QStringList{"b", "pb", "1", "0"};
    QTest::newRow("then the first with a password")
        << "" << "" << two << "" << false << true << QStringList{"b", "pb", "1", "0"};
    QTest::newRow("else the first name") << "" << "" << Passwords{{"a", ""}, {"c", ""}} << "" << false << true
                                         << QStringList{"a", "", "0", "0"};
    // Remember follows the password that was read, automatic follows the file. With the keyring
    // off, "b" comes up with an empty password, remember unticked and automatic still ticked.
    QTest::newRow("no keyring: names without passwords")
        << "b" << "b" << two << "" << false << false << QStringList{"b", "", "0", "1"};
}

void tst_LoginUserData::fillDialog()
{
    QFETCH(QString, last);
    QFETCH(QString, automatic);
    QFETCH(Passwords, passwords);
    QFETCH(QString, runUser);
    QFETCH(bool, visitor);
    QFETCH(bool, keyring);
    QFETCH(QStringList, shown);
    remember(last, automatic, passwords);
    // Switched off after the accounts were saved, so the passwords are in the keyring and merely
    // out of reach. The settings below are also in place before reopen(), as the new dialog
    // chooses its account while it opens.
    m_keyring->setAvailable(keyring);
    m_f->config().userName = runUser;
    m_f->config().setFlag(F_VISITOR, visitor);
    reopen();
    // All four fields go into one list, so a failure in any of them is caught by a single
    // comparison.
    const QStringList actual{form()->UserNameEdit->text(), form()->UserPwdEdit->text(),
                             form()->chk_remember->isChecked() ? "1" : "0",
                             form()->chk_autologin->isChecked() ? "1" : "0"};
    QCOMPARE(actual, shown);
}

// Ticked boxes take effect when the login succeeds, unticked ones even when it fails. Whatever the
// outcome, the password of u9, the other account, stays.
void tst_LoginUserData::prepareAndCommit_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("autoUser");
    QTest::addColumn<QString>("lastUser");
    QTest::addColumn<Passwords>("passwords");

    // Remembered before: u9 automatic with a password, last user u9.
    QTest::newRow("both boxes, success") << true << true << true << "u1" << "u1" << Passwords{{"u1", "pw"}, {"u9", "p9"}};
    QTest::newRow("remember only, success") << true << false << true << "" << "u1"
                                            << Passwords{{"u1", "pw"}, {"u9", "p9"}};
    // The new user is remembered by name with an empty password, and u9 is no longer automatic
    // because the box was unticked.
    QTest::newRow("neither, success") << false << false << true << "" << "u1" << Passwords{{"u1", ""}, {"u9", "p9"}};
    // With both boxes ticked a refused login leaves no trace: u1 is not added and u9 stays both
    // automatic and last user.
    QTest::newRow("a failure keeps the automatic user")
        << true << true << false << "u9" << "u9" << Passwords{{"u9", "p9"}};
    // The same refusal with the boxes unticked: u1 is recorded with an empty password and the
    // automatic user is cleared, but the last user is still u9.
    QTest::newRow("a failure still records the user, without its password")
        << false << false << false << "" << "u9" << Passwords{{"u1", ""}, {"u9", "p9"}};
}

void tst_LoginUserData::prepareAndCommit()
{
    QFETCH(bool, remember);
    QFETCH(bool, automatic);
    QFETCH(bool, ok);
    QFETCH(QString, autoUser);
    QFETCH(QString, lastUser);
    QFETCH(Passwords, passwords);
    // The row's variable "remember" hides the method of that name, so the call needs this->.
    this->remember("u9", "u9", Passwords{{"u9", "p9"}});
    reopen();
    form()->UserNameEdit->setText("u1");
    form()->UserPwdEdit->setText("pw");
    form()->chk_remember->setChecked(remember);
    form()->chk_autologin->setChecked(automatic);
    if (ok)
        m_centre->answerLogins(7);
    else
        m_centre->login().setLoginAnswer(KelvoTest_LoginServer::loginReply(3));
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    // A refused login goes back to Idle, a successful one accepts the dialog. Waiting for either
    // serves both kinds of row.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->loginState() == KelvoAnalystUi_Login::Idle
                                 || m_dialog->result() == QDialog::Accepted,
                             kKelvoTestPatienceMs);

    // What the next dialog finds.
    reopen();
    // The values come from a new dialog, so what counts is what was saved, not what the old dialog
    // still had in memory.
    KelvoAnalystUi_Login::UserData* data = m_dialog->userData();
    QCOMPARE(data->autoLoginUser, autoUser);
    QCOMPARE(data->lastUser, lastUser);
    // The users in the file, their passwords in the keyring.
    QCOMPARE(data->passwords.keys(), passwords.keys());
    // Compared with the keyring, not with data->passwords: a dialog reads the password of the
    // account it shows and not those of the others. An empty password in the row means that the
    // keyring has nothing for that name.
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it)
        QCOMPARE(m_keyring->secret("kelvotest", it.key()), it.value().isEmpty() ? QString() : it.value());
}

// Automatic login requires a remembered password, so automatic ticked with remember unticked must
// not remain after a click. Two rows would end in that state and pull the other box along; the
// other two keep the rule by themselves.
void tst_LoginUserData::boxesCouple_data()
{
    QTest::addColumn<bool>("rememberBefore");
    QTest::addColumn<bool>("automaticBefore");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("rememberAfter");
    QTest::addColumn<bool>("automaticAfter");
    QTest::newRow("checking automatic checks remember") << false << false << "chk_autologin" << true << true;
    QTest::newRow("unchecking remember unchecks automatic") << true << true << "chk_remember" << false << false;
    QTest::newRow("checking remember alone") << false << false << "chk_remember" << true << false;
    QTest::newRow("unchecking automatic alone") << true << true << "chk_autologin" << true << false;
}

void tst_LoginUserData::boxesCouple()
{
    QFETCH(bool, rememberBefore);
    QFETCH(bool, automaticBefore);
    QFETCH(QString, clicked);
    QFETCH(bool, rememberAfter);
    QFETCH(bool, automaticAfter);
    // The start states, both ticked or both unticked, already agree with the coupling, so setting
    // the boxes one after the other leaves them as the row wants them.
    form()->chk_remember->setChecked(rememberBefore);
    form()->chk_autologin->setChecked(automaticBefore);
    m_dialog->show();
    // The row names the box by its object name. The click goes near the left edge, where the
    // indicator is, because the centre of a wide check box can lie beyond its label and would then
    // hit nothing.
    QTest::mouseClick(m_dialog->findChild<QCheckBox*>(clicked), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(form()->chk_remember->isChecked(), rememberAfter);
    QCOMPARE(form()->chk_autologin->isChecked(), automaticAfter);
}

void tst_LoginUserData::leavingTheNameFillsThePassword()
{
    // "a" is automatic and so shown at the start. The cases below therefore begin with "b", which
    // forces a change right away.
    remember("", "a", Passwords{{"a", "pa"}, {"b", "pb"}, {"c", ""}});
    reopen();
    m_dialog->show();
    m_dialog->activateWindow();
    // Focus changes take effect in an active window, and leaving the name edit is what this test
    // is about.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
    // "b" brings its password and remember, "a" the automatic box as well, "c" is known without a
    // password, and "x" is not remembered at all. A case starts from what the previous one left,
    // so "c" also shows that the password and both ticks of "a" are taken back.
    const struct
    {
        const char* name;
        const char* password;
        bool remember;
        bool automatic;
    } cases[] = {{"b", "pb", true, false}, {"a", "pa", true, true}, {"c", "", false, false}, {"x", "", false, false}};
    for (const auto& item : cases) {
        // The hidden pop-up may have taken the activation along.
        m_dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
        form()->UserNameEdit->setFocus();
        form()->UserNameEdit->clear();
        QTest::keyClicks(form()->UserNameEdit, QString::fromLatin1(item.name));
        // The completer's pop-up would take the focus change for itself.
        form()->UserNameEdit->completer()->popup()->hide();
        // Moving the focus away from the name starts the lookup for the name just typed.
        form()->UserPwdEdit->setFocus();
        // A password not read yet comes from the keyring.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->userData()->lookingUp(), kKelvoTestPatienceMs);
        QCOMPARE(form()->UserPwdEdit->text(), QString::fromLatin1(item.password));
        QCOMPARE(form()->chk_remember->isChecked(), item.remember);
        QCOMPARE(form()->chk_autologin->isChecked(), item.automatic);
    }
    // Leaving the name again keeps a password typed meanwhile.
    QTest::keyClicks(form()->UserPwdEdit, QStringLiteral("typed"));
    form()->UserNameEdit->setFocus();
    form()->UserPwdEdit->setFocus();
    // The name is still "x", so leaving it unchanged must not start over and clear the password
    // edit.
    QCOMPARE(form()->UserPwdEdit->text(), QStringLiteral("typed"));
}

// Tab merely leaves the field and brings no box. Return and the login button try to log in and are
// told that the name is empty.
void tst_LoginUserData::anEmptyNameTicksNeitherBox_data()
{
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<Passwords>("remembered");
    QTest::addColumn<QString>("left"); // how the emptied name is left: "Tab", "Return" or "login"
    QTest::addColumn<QStringList>("told");
    const QStringList empty{QStringLiteral("用户名不能为空")};
    const Passwords one{{"a", "pa"}};
    QTest::newRow("no automatic user, Tab") << "" << one << "Tab" << QStringList();
    QTest::newRow("no automatic user, Return") << "" << one << "Return" << empty;
    QTest::newRow("no automatic user, login clicked") << "" << one << "login" << empty;
    QTest::newRow("an automatic user, Tab") << "a" << one << "Tab" << QStringList();
    QTest::newRow("an automatic user, Return") << "a" << one << "Return" << empty;
    // A file another program wrote, with an entry for an empty name.
    const Passwords withEmpty{{"a", "pa"}, {"", "pe"}};
    // The entry for the empty name has the password "pe". An emptied name must not match it, or
    // the dialog would fill that password in and tick remember.
    QTest::newRow("an empty name remembered, Tab") << "" << withEmpty << "Tab" << QStringList();
    QTest::newRow("an empty name remembered, Return") << "" << withEmpty << "Return" << empty;
}

void tst_LoginUserData::anEmptyNameTicksNeitherBox()
{
    QFETCH(QString, automatic);
    QFETCH(Passwords, remembered);
    QFETCH(QString, left);
    QFETCH(QStringList, told);
    remember("a", automatic, remembered);
    reopen();
    QCOMPARE(form()->UserNameEdit->text(), QStringLiteral("a"));
    // The box has to be ticked to begin with, otherwise finding it unticked at the end would prove
    // nothing.
    QVERIFY(form()->chk_remember->isChecked());
    m_dialog->show();
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    // Keys are sent to the window, not to a widget, so they reach whatever has the focus, as a
    // user's keys would.
    QWindow* window = m_dialog->windowHandle();
    QTest::mouseClick(form()->UserNameEdit, Qt::LeftButton);
    QVERIFY(form()->UserNameEdit->hasFocus());
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    QVERIFY(form()->UserNameEdit->text().isEmpty());
    if (left == "login")
        QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    else
        QTest::keyClick(window, left == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), told, kKelvoTestPatienceMs);
    // Whatever the keyring was asked has answered.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->userData()->lookingUp(), kKelvoTestPatienceMs);
    // Neither "pa", shown before, nor "pe" from the entry with the empty name may be left in the
    // edit.
    QVERIFY(form()->UserPwdEdit->text().isEmpty());
    QVERIFY(!form()->chk_remember->isChecked());
    QVERIFY(!form()->chk_autologin->isChecked());
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
}

void tst_LoginUserData::everyWayANameComesInFillsItsPassword_data()
{
    // Steps: "type:<text>" typed into the name over what it shows,
    // "paste:<text>" pasted over it, a key ("Down", "Tab", "Return", the
    // keypad's "Enter"), "pick:<name>" clicked in the completer's list,
    // "list:<key>" the key pressed in the open list, "login" the login
    // button clicked.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("sent"); // the password the server gets; none: no login
    QTest::newRow("typed whole, Return") << QStringList{"type:moni7445", "Return"} << "moni-pw";
    QTest::newRow("typed whole, Tab, Return") << QStringList{"type:moni7445", "Tab", "Return"} << "moni-pw";
    QTest::newRow("typed whole, login clicked") << QStringList{"type:moni7445", "login"} << "moni-pw";
    QTest::newRow("pasted, Return") << QStringList{"paste:moni7445", "Return"} << "moni-pw";
    QTest::newRow("pasted, login clicked") << QStringList{"paste:moni7445", "login"} << "moni-pw";
    // "mo" offers moni7445 and mox, and the first Down highlights moni7445. Return in the list
    // takes the name, and a second Return logs in.
    QTest::newRow("completer by Down, Return in the list, Return")
        << QStringList{"type:mo", "Down", "list:Return", "Return"} << "moni-pw";
    QTest::newRow("completer by Down, Return in the list, login clicked")
        << QStringList{"type:mo", "Down", "list:Return", "login"} << "moni-pw";
    QTest::newRow("completer by Down, Enter in the list, Enter")
        << QStringList{"type:mo", "Down", "list:Enter", "Enter"} << "moni-pw";
    QTest::newRow("completer by Down, Tab, Return") << QStringList{"type:mo", "Down", "Tab", "Return"} << "moni-pw";
    QTest::newRow("completer by mouse, Return") << QStringList{"type:mo", "pick:moni7445", "Return"} << "moni-pw";
    QTest::newRow("completer by mouse, login clicked")
        << QStringList{"type:mo", "pick:moni7445", "login"} << "moni-pw";
    // The second Down moves on to mox, which has no password. The password shown for demo must not
    // go out under that name, so the login stops with a box.
    QTest::newRow("no password remembered: none is sent")
        << QStringList{"type:mo", "Down", "Down", "list:Return", "Return"} << QString();
    QTest::newRow("typed without a password remembered") << QStringList{"type:mox", "Return"} << QString();
}

void tst_LoginUserData::everyWayANameComesInFillsItsPassword()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, sent);
    // Logged in as demo before, its password remembered and shown.
    remember("demo", "", Passwords{{"demo", "demo123"}, {"moni7445", "moni-pw"}, {"mox", ""}});
    reopen();
    // The test starts with the password of another account in the edit. If a way of entering the
    // name failed to replace it, the server would receive demo123.
    QCOMPARE(form()->UserPwdEdit->text(), QStringLiteral("demo123"));
    m_dialog->show();
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
    QWindow* window = m_dialog->windowHandle();
    QLineEdit* name = form()->UserNameEdit;
    QTest::mouseClick(name, Qt::LeftButton);
    QVERIFY(name->hasFocus());
    const QMap<QString, Qt::Key> keys{
        {"Down", Qt::Key_Down}, {"Tab", Qt::Key_Tab}, {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
    // The keypad's Enter arrives with the keypad modifier, as it does from a real keyboard.
    const auto press = [window](Qt::Key key) {
        QTest::keyClick(window, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    };
    for (const QString& step : steps) {
        if (step.startsWith("type:")) {
            // Selects the name shown, so that the first character typed replaces it and the rest
            // follow on.
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : step.mid(5))
                QTest::keyClick(window, c.toLatin1());
        } else if (step.startsWith("paste:")) {
            QGuiApplication::clipboard()->setText(step.mid(6));
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(name->text(), step.mid(6));
        } else if (step.startsWith("pick:")) {
            QAbstractItemView* list = name->completer()->popup();
            QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kKelvoTestPatienceMs);
            // Finds the row by its full text, so the click does not depend on the order of the
            // names offered.
            const QModelIndexList found
                = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, step.mid(5), 1, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            // visualRect() is given in the viewport's coordinates, so the click has to go to the
            // viewport and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(found.first()).center());
        } else if (step.startsWith("list:")) {
            // A login would replace the list.
            const QPointer<QAbstractItemView> list = name->completer()->popup();
            QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kKelvoTestPatienceMs);
            // Read before the key is pressed, because the key closes the list.
            const QString highlighted = list->currentIndex().data().toString();
            QVERIFY(!highlighted.isEmpty());
            press(keys.value(step.mid(5)));
            // The key picks the name and only that: the user may edit it.
            QVERIFY(list && !list->isVisible());
            QCOMPARE(name->text(), highlighted);
            QVERIFY(name->hasFocus());
            QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
            // For mox the expected text is empty, so picking it has to remove the password of demo
            // from the edit.
            QTRY_COMPARE_WITH_TIMEOUT(form()->UserPwdEdit->text(), sent, kKelvoTestPatienceMs);
            QCOMPARE(m_boxes->count(), 0);
            QCOMPARE(m_centre->login().server().connectionCount(), 0);
        } else if (step == "login") {
            QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
        } else {
            // A misspelt step fails the row instead of pressing some default key.
            QVERIFY2(keys.contains(step), qPrintable(step));
            // A list open with no name highlighted offers names for the one
            // typed: it goes with the key that logs in.
            const QPointer<QAbstractItemView> offered
                = name->completer()->popup()->isVisible() ? name->completer()->popup() : nullptr;
            press(keys.value(step));
            if (offered && (step == "Return" || step == "Enter"))
                QTRY_VERIFY_WITH_TIMEOUT(!offered || !offered->isVisible(), kKelvoTestPatienceMs);
        }
    }
    if (sent.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{QStringLiteral("密码不能为空")}, kKelvoTestPatienceMs);
        QVERIFY(form()->UserPwdEdit->text().isEmpty());
        // Time for a login begun by mistake to reach the server; counting at once could miss it.
        QTest::qWait(200);
        QCOMPARE(m_centre->login().server().connectionCount(), 0);
        return;
    }
    // The first argument is the index of the connection, the second the number of requests to wait
    // for.
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    const QJsonObject para = m_centre->login().requestObjects(0).first().value("para").toObject();
    QCOMPARE(para.value("username").toString(), QStringLiteral("moni7445"));
    QCOMPARE(para.value("password").toString(), sent);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->result(), int(QDialog::Accepted), kKelvoTestPatienceMs);
    // One connection in all: the keys that pick a name and the key that logs in must not add up to
    // two logins.
    QCOMPARE(m_centre->login().server().connectionCount(), 1);
    QCOMPARE(m_boxes->count(), 0);
}

void tst_LoginUserData::completerOffersRememberedUsers()
{
    // Given as b, a and offered as a, b: the remembered names are sorted, while the user of this
    // run stands in front although it is not remembered.
    remember("", "", Passwords{{"b", ""}, {"a", ""}});
    m_f->config().userName = QStringLiteral("run");
    reopen();
    // Asks the completer for its model at each call, so a model replaced in between is not missed.
    auto users = [this] {
        const QAbstractItemModel* model = form()->UserNameEdit->completer()->model();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    };
    QCOMPARE(users(), (QStringList{"run", "a", "b"}));
    m_dialog->userData()->addToCompleter(QStringLiteral("new"));
    QCOMPARE(users(), (QStringList{"new", "run", "a", "b"}));
    // A name already offered is neither added again nor moved to the front.
    m_dialog->userData()->addToCompleter(QStringLiteral("a"));
    QCOMPARE(users(), (QStringList{"new", "run", "a", "b"}));
}

void tst_LoginUserData::onlyTheShownAccountIsRead_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("automatic");
    QTest::addColumn<Passwords>("passwords");
    QTest::addColumn<QStringList>("readAtOpen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("readOnChoice");
    const Passwords three{{"demo", "demo123"}, {"moni7445", "moni-pw"}, {"other", "other-pw"}};
    QTest::newRow("the last user's, then the chosen one's")
        << "demo" << "" << three << QStringList{"demo"} << "demo" << "moni7445" << QStringList{"moni7445"};
    QTest::newRow("the automatic user's, then the chosen one's")
        << "demo" << "other" << three << QStringList{"other"} << "other" << "demo" << QStringList{"demo"};
    // With no user named, the accounts are tried by name: "a" yields nothing, "b" has a password
    // and ends the search, so "c" is left unread until it is chosen.
    QTest::newRow("no user named: in order until one has a password")
        << "" << "" << Passwords{{"a", ""}, {"b", "pb"}, {"c", "pc"}} << QStringList{"a", "b"} << "b" << "c"
        << QStringList{"c"};
    // The password of demo was read at the start and is kept, so choosing demo again costs no
    // second call.
    QTest::newRow("the shown account chosen again: nothing more")
        << "demo" << "" << three << QStringList{"demo"} << "demo" << "demo" << QStringList();
    QTest::newRow("a name not remembered: nothing")
        << "demo" << "" << three << QStringList{"demo"} << "demo" << "stranger" << QStringList();
}

void tst_LoginUserData::onlyTheShownAccountIsRead()
{
    QFETCH(QString, last);
    QFETCH(QString, automatic);
    QFETCH(Passwords, passwords);
    QFETCH(QStringList, readAtOpen);
    QFETCH(QString, shown);
    QFETCH(QString, chosen);
    QFETCH(QStringList, readOnChoice);
    remember(last, automatic, passwords);
    m_dialog.reset();
    // Empties the log after the old dialog is gone and before the new one opens, so the next list
    // holds the reads of the new dialog alone.
    m_keyring->takeReads();

    reopen();
    QCOMPARE(m_keyring->takeReads(), readAtOpen);
    QCOMPARE(form()->UserNameEdit->text(), shown);
    QCOMPARE(form()->UserPwdEdit->text(), passwords.value(shown));

    // The user types another name and leaves it.
    m_dialog->show();
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
    QWindow* window = m_dialog->windowHandle();
    form()->UserNameEdit->setFocus();
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : chosen)
        QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Tab);
    // For a name that is not remembered, value() gives an empty string, so the edit must have been
    // cleared.
    QTRY_COMPARE_WITH_TIMEOUT(form()->UserPwdEdit->text(), passwords.value(chosen), kKelvoTestPatienceMs);
    // The text alone is no sign that the reading has ended: with demo chosen again it is right
    // from the start.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->userData()->lookingUp(), kKelvoTestPatienceMs);
    QCOMPARE(m_keyring->takeReads(), readOnChoice);
    // No other account's password is in the program.
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
        // The keyring does hold these passwords. In the first row "other" is neither shown nor
        // chosen, so the dialog must have nothing for it.
        if (!readAtOpen.contains(it.key()) && !readOnChoice.contains(it.key()))
            QVERIFY2(m_dialog->userData()->passwordOf(it.key()).isEmpty(), qPrintable(it.key()));
    }
}

// An automatic login takes both the dialog's autoLogin argument and a password that could be read;
// the other two rows each lack one of them.
void tst_LoginUserData::automaticLoginDuringConstruction_data()
{
    QTest::addColumn<bool>("keyring");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<bool>("starts");
    QTest::newRow("at program start") << true << true << true;
    QTest::newRow("a relogin never logs in by itself") << true << false << false;
    QTest::newRow("no keyring, no password: it waits") << false << true << false;
}

void tst_LoginUserData::automaticLoginDuringConstruction()
{
    QFETCH(bool, keyring);
    QFETCH(bool, autoLogin);
    QFETCH(bool, starts);
    remember("u1", "u1", Passwords{{"u1", "p1"}});
    m_keyring->setAvailable(keyring);
    reopen(autoLogin);
    QCOMPARE(m_dialog->loginState(), int(starts ? KelvoAnalystUi_Login::LoggingIn : KelvoAnalystUi_Login::Idle));
    // An automatic login without a password stays quiet. The box about an empty password is for a
    // user who asked to log in.
    QCOMPARE(m_boxes->count(), 0);
    if (starts) {
        QVERIFY(m_centre->login().waitForRequests(0, 1));
        const QJsonObject para = m_centre->login().requestObjects(0).first().value("para").toObject();
        QCOMPARE(para.value("username").toString(), QStringLiteral("u1"));
        QCOMPARE(para.value("password").toString(), QStringLiteral("p1"));
    }
}

// The keyring is written when an entry has to change. An unchanged password causes no call, and
// neither does leaving a new user unremembered, as there is nothing to remove.
void tst_LoginUserData::aLoginWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QStringList>("writes");
    // Remembered before: u8 and u9 with their passwords.
    QTest::newRow("a new user remembered") << "u1" << "pw" << true << QStringList{"store u1"};
    QTest::newRow("a new user not remembered") << "u1" << "pw" << false << QStringList();
    QTest::newRow("a remembered user, the same password") << "u9" << "p9" << true << QStringList();
    QTest::newRow("a remembered user, another password") << "u9" << "p9b" << true << QStringList{"store u9"};
    QTest::newRow("a remembered user forgotten") << "u9" << "p9" << false << QStringList{"remove u9"};
}

void tst_LoginUserData::aLoginWritesOnlyWhatChanged()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, remember);
    QFETCH(QStringList, writes);
    this->remember("u9", QString(), Passwords{{"u8", "p8"}, {"u9", "p9"}});
    reopen();
    // Throws away the log of the writes that remember() made for u8 and u9.
    m_keyring->takeWrites();
    form()->UserNameEdit->setText(user);
    form()->UserPwdEdit->setText(password);
    form()->chk_remember->setChecked(remember);
    // Ticking automatic would tick remember too, so it is kept off to let the row's own value
    // stand.
    form()->chk_autologin->setChecked(false);
    QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->result(), int(QDialog::Accepted), kKelvoTestPatienceMs);
    QCOMPARE(m_keyring->takeWrites(), writes);
    QCOMPARE(m_keyring->secret("kelvotest", "u8"), QStringLiteral("p8"));
}

void tst_LoginUserData::aHeldKeyringNeverHoldsTheDialog()
{
    // A locked keyring: every call waits for the user to unlock it.
    remember("u1", "u1", Passwords{{"u1", "p1"}});
    m_keyring->hold();
    // Not through reopen(), which would wait for a lookup that cannot end while the keyring is
    // held.
    m_dialog.reset(new KelvoAnalystUi_Login(true));
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get(), kKelvoTestPatienceMs));
    // One call is waiting: the password of u1, the account shown.
    QTRY_COMPARE_WITH_TIMEOUT(m_keyring->waitingCalls(), 1, kKelvoTestPatienceMs);

    // Meanwhile the dialog answers the user.
    QCOMPARE(form()->UserNameEdit->text(), QStringLiteral("u1"));
    QVERIFY(form()->UserPwdEdit->text().isEmpty());
    QVERIFY(form()->chk_autologin->isChecked());
    QVERIFY(!form()->chk_remember->isChecked());
    // Off and on again: ticking automatic ticks remember through their coupling, even before the
    // password is known. Automatic ends up ticked, so the login may still start once the keyring
    // answers.
    QTest::mouseClick(form()->chk_autologin, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!form()->chk_autologin->isChecked());
    QTest::mouseClick(form()->chk_autologin, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(form()->chk_autologin->isChecked());
    QVERIFY(form()->chk_remember->isChecked());
    QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));

    // Unlocked: the password comes in and the automatic login starts.
    m_keyring->release();
    QTRY_COMPARE_WITH_TIMEOUT(form()->UserPwdEdit->text(), QStringLiteral("p1"), kKelvoTestPatienceMs);
    QVERIFY(m_centre->login().waitForRequests(0, 1));
    const QJsonObject para = m_centre->login().requestObjects(0).first().value("para").toObject();
    QCOMPARE(para.value("password").toString(), QStringLiteral("p1"));
}

void tst_LoginUserData::whileThePasswordIsRead_data()
{
    // Steps while the keyring is held, as a locked one is: "name:<text>"
    // and "password:<text>" typed over an edit's text, a key ("Return",
    // "Tab"), "button" the login button clicked, "click:<box>" a check box
    // clicked, "account:<user>:<password>" both edits filled by the
    // plug-in's demo-account form, "register" the registration page
    // opened, "refuse" the keyring refusing (its unlock dismissed),
    // "release" the keyring unlocked (else it is after the last step),
    // "answer" the login answered (logins wait for it where it is a step).
    QTest::addColumn<bool>("automatic"); // demo is the automatic user, the dialog may log in by itself
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("sent"); // "<user> <password>" of the one login; none: no login
    QTest::addColumn<QString>("told"); // the one box shown; none: no box
    QTest::addColumn<Passwords>("keyring"); // what it holds afterwards
    const Passwords stored{{"demo", "demo123"}, {"moni7445", "moni-pw"}};
    // Return fixes the account that logs in. Keys pressed while it waits for the password change
    // neither the name nor the password sent.
    QTest::newRow("Return, then a password typed")
        << false << QStringList{"Return", "password:de"} << "demo demo123" << QString() << stored;
    QTest::newRow("Return, then another name and a password typed")
        << false << QStringList{"Return", "name:x", "Tab", "password:xy"} << "demo demo123" << QString() << stored;
    // The same button cancels while a login waits, so the password arriving later must not start
    // it again.
    QTest::newRow("Return, then 取消") << false << QStringList{"Return", "button"} << QString() << QString() << stored;
    // Cancelling ends the login, not the reading: by the second Return the password has arrived
    // and is sent.
    QTest::newRow("Return, 取消, then Return after the read")
        << false << QStringList{"Return", "button", "release", "Return"} << "demo demo123" << QString() << stored;
    QTest::newRow("Return twice") << false << QStringList{"Return", "Return"} << "demo demo123" << QString() << stored;
    QTest::newRow("a name chosen, Return")
        << false << QStringList{"name:moni7445", "Return"} << "moni7445 moni-pw" << QString() << stored;
    // The second choice takes back the first, so whatever the keyring returns for moni7445 must
    // not end up with demo.
    QTest::newRow("two names in turn, Return")
        << false << QStringList{"name:moni7445", "Tab", "name:demo", "Tab", "Return"} << "demo demo123" << QString()
        << stored;
    // The user asked for this login, so a password that cannot be had is reported in a box and not
    // passed over silently.
    QTest::newRow("Return, the keyring refuses")
        << false << QStringList{"Return", "refuse"} << QString() << QStringLiteral("密码不能为空") << stored;
    QTest::newRow("automatic, untouched") << true << QStringList() << "demo demo123" << QString() << stored;
    // An automatic login is called off as soon as the user starts to edit, so a half-typed
    // password is not sent.
    QTest::newRow("automatic, a password begun meanwhile")
        << true << QStringList{"password:ab"} << QString() << QString() << stored;
    QTest::newRow("automatic, another name begun meanwhile")
        << true << QStringList{"password:zz", "name:moni7445"} << QString() << QString() << stored;
    // The dialog shows demo again at the end, but the user has been at work in it, and the
    // automatic login does not come back.
    QTest::newRow("automatic, another name and back")
        << true << QStringList{"name:moni7445", "Tab", "name:demo", "Tab"} << QString() << QString() << stored;
    QTest::newRow("automatic, 自动连接 unchecked meanwhile")
        << true << QStringList{"click:chk_autologin"} << QString() << QString() << stored;
    QTest::newRow("automatic, Return, then 取消")
        << true << QStringList{"Return", "button"} << QString() << QString() << stored;
    QTest::newRow("automatic, the registration page opened meanwhile")
        << true << QStringList{"register"} << QString() << QString() << stored;
    // 记住密码 shows what is stored once it is read: checked, a password
    // typed replaces the stored one; a guess unchecked forgets nothing.
    QTest::newRow("a name chosen, its password typed, Return before the read")
        << false << QStringList{"name:moni7445", "Tab", "password:typed", "Return"} << "moni7445 typed" << QString()
        << stored;
    // The server holds its reply back, so the stored password arrives while the login with the
    // typed one is running. It may neither change what was sent nor be replaced.
    QTest::newRow("a name chosen, its password typed, the read during the login")
        << false << QStringList{"name:moni7445", "Tab", "password:typed", "Return", "release", "answer"}
        << "moni7445 typed" << QString() << stored;
    // Here the read ends first and ticks remember, so the typed password is saved in place of
    // moni-pw.
    QTest::newRow("a name chosen, its password typed, Return after the read")
        << false << QStringList{"name:moni7445", "Tab", "password:typed", "release", "Return"} << "moni7445 typed"
        << QString() << Passwords{{"demo", "demo123"}, {"moni7445", "typed"}};
    QTest::newRow("at the start, a password typed, Return after the read")
        << false << QStringList{"password:typed", "release", "Return"} << "demo typed" << QString()
        << Passwords{{"demo", "typed"}, {"moni7445", "moni-pw"}};
    // The account's stored password was not read before the form filled the edits, so the one in
    // the keyring stays.
    QTest::newRow("an account the plug-in filled in, its password not read")
        << false << QStringList{"release", "name:x", "Tab", "account:moni7445:typed", "Return"} << "moni7445 typed"
        << QString() << stored;
    // The box starts unticked, so the first click ticks it and the second unticks it. That is the
    // user's own decision, and the stored password is removed.
    QTest::newRow("记住密码 unchecked by the user before the read")
        << false
        << QStringList{"name:moni7445", "Tab", "password:typed", "click:chk_remember", "click:chk_remember", "Return"}
        << "moni7445 typed" << QString() << Passwords{{"demo", "demo123"}};
}

void tst_LoginUserData::whileThePasswordIsRead()
{
    QFETCH(bool, automatic);
    QFETCH(QStringList, steps);
    QFETCH(QString, sent);
    QFETCH(QString, told);
    QFETCH(Passwords, keyring);
    const Passwords stored{{"demo", "demo123"}, {"moni7445", "moni-pw"}};
    remember("demo", automatic ? "demo" : "", stored);
    m_dialog.reset();
    // Written before it is held: a refusing keyring would drop them.
    QCOMPARE(m_keyring->secrets().size(), stored.size());
    // With no steps to reply with, the server leaves the login open until the "answer" step pushes
    // the reply.
    if (steps.contains("answer"))
        m_centre->login().setLoginAnswer(KelvoTest_LoginServer::Steps());
    // Set before the dialog is constructed, for the row that opens the registration page.
    m_f->config().setFlag(F_USE_REGISTER, steps.contains("register"));
    m_keyring->hold();
    m_dialog.reset(new KelvoAnalystUi_Login(automatic));
    m_dialog->show();
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
    QTRY_COMPARE_WITH_TIMEOUT(m_keyring->waitingCalls(), 1, kKelvoTestPatienceMs);
    QWindow* window = m_dialog->windowHandle();
    const QMap<QString, Qt::Key> keys{{"Tab", Qt::Key_Tab}, {"Return", Qt::Key_Return}};
    // Becomes false once a step has released the keyring, so it is not released a second time
    // after the last step.
    bool held = true;
    auto release = [&] {
        m_keyring->release();
        held = false;
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->userData()->lookingUp(), kKelvoTestPatienceMs);
    };
    for (const QString& step : steps) {
        // The part after the first colon; empty for a step without one.
        const QString text = step.section(':', 1);
        if (step.startsWith("name:") || step.startsWith("password:")) {
            // Disabled, an edit takes no focus; the keys go where the focus is.
            (step.startsWith("name:") ? form()->UserNameEdit : form()->UserPwdEdit)->setFocus();
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : text)
                QTest::keyClick(window, c.toLatin1());
            // The completer's pop-up would take the next keys.
            form()->UserNameEdit->completer()->popup()->hide();
        } else if (step == "button") {
            QTest::mouseClick(form()->UserLoginBtn, Qt::LeftButton);
        } else if (step.startsWith("click:")) {
            QCheckBox* box = m_dialog->findChild<QCheckBox*>(text);
            QVERIFY2(box, qPrintable(step));
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        } else if (step.startsWith("account:")) {
            // The user is the part between the first two colons, the password everything after the
            // second.
            m_dialog->slot_ProTradeCmd(RespSimulantAccount, QVariantList{step.section(':', 1, 1), step.section(':', 2)});
        } else if (step == "register") {
            QTest::mouseClick(form()->RegisterIdBtn, Qt::LeftButton);
            QCOMPARE(form()->stackedWidget->currentWidget(), form()->page1);
        } else if (step == "refuse") {
            // The call is still waiting at this point; the release after the last step lets it
            // end, now with a refusal.
            m_keyring->setAvailable(false);
        } else if (step == "release") {
            release();
        } else if (step == "answer") {
            // The reply can be pushed only once the login has arrived at the server.
            QVERIFY(m_centre->login().waitForRequests(0, 1));
            m_centre->login().push(0, KelvoTest_LoginServer::loginReply(0, 7, m_centre->loginPara()));
        } else {
            QVERIFY2(keys.contains(step), qPrintable(step));
            QTest::keyClick(window, keys.value(step));
        }
    }
    if (held)
        release();
    if (sent.isEmpty()) {
        // At rest, and nothing goes.
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), told.isEmpty() ? QStringList() : QStringList{told},
                                  kKelvoTestPatienceMs);
        // Gives an unwanted login time to connect before the connections are counted.
        QTest::qWait(200);
        QCOMPARE(m_centre->login().server().connectionCount(), 0);
        // A cancelled or refused login also has to put the controls back: the button's label, the
        // progress indicator and the name edit.
        QCOMPARE(m_dialog->loginState(), int(KelvoAnalystUi_Login::Idle));
        QCOMPARE(form()->UserLoginBtn->text(), QStringLiteral("登录"));
        QVERIFY(!form()->pi->isAnimated());
        QVERIFY(form()->UserNameEdit->isEnabled());
    } else {
        QVERIFY(m_centre->login().waitForRequests(0, 1));
        const QJsonObject para = m_centre->login().requestObjects(0).first().value("para").toObject();
        QCOMPARE(para.value("username").toString() + ' ' + para.value("password").toString(), sent);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->result(), int(QDialog::Accepted), kKelvoTestPatienceMs);
        QCOMPARE(m_centre->login().server().connectionCount(), 1);
        QCOMPARE(m_boxes->texts(), told.isEmpty() ? QStringList() : QStringList{told});
    }
    // Undoes the "refuse" step before the contents are compared.
    m_keyring->setAvailable(true);
    QMap<KelvoTest_MemoryKeyring::Key, QString> secrets;
    for (auto it = keyring.cbegin(); it != keyring.cend(); ++it)
        secrets.insert({"kelvotest", it.key()}, it.value());
    // The whole contents are compared, so a lost entry, a changed one and an extra one all fail
    // the row.
    QCOMPARE(m_keyring->secrets(), secrets);
}

void tst_LoginUserData::aDialogClosedWhileThePasswordIsRead()
{
    remember("u1", "u1", Passwords{{"u1", "p1"}});
    QCOMPARE(m_keyring->secrets().size(), 1);
    m_dialog.reset();
    m_keyring->hold();
    m_dialog.reset(new KelvoAnalystUi_Login(true));
    m_dialog->show();
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get(), kKelvoTestPatienceMs));
    QTRY_COMPARE_WITH_TIMEOUT(m_keyring->waitingCalls(), 1, kKelvoTestPatienceMs);
    // A login waits for the password; the dialog is closed meanwhile and,
    // as the program runs it, goes.
    QTest::keyClick(m_dialog->windowHandle(), Qt::Key_Return);
    // The changed label shows that the login really is waiting for the password when the dialog is
    // closed.
    QCOMPARE(form()->UserLoginBtn->text(), QStringLiteral("取消"));
    QTest::mouseClick(form()->BtnClose, Qt::LeftButton);
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // The dialog is destroyed before the keyring answers, which is the order this test is about.
    m_dialog.reset();

    // The answer finds nobody: no login, no box.
    m_keyring->release();
    // The read was carried out once although its dialog had gone, so the checks below follow an
    // answer that really came.
    QCOMPARE(m_keyring->takeReads(), QStringList{"u1"});
    QTest::qWait(200);
    QCOMPARE(m_centre->login().server().connectionCount(), 0);
    QCOMPARE(m_boxes->count(), 0);
}

void tst_LoginUserData::aChangedPasswordLogsInNextTime_data()
{
    QTest::addColumn<bool>("plugin");
    QTest::newRow("the password dialog") << false;
    QTest::newRow("the plug-in's demo-account form") << true;
}

void tst_LoginUserData::aChangedPasswordLogsInNextTime()
{
    QFETCH(bool, plugin);
    remember("u1", "u1", Passwords{{"u1", "p1"}, {"u2", "p2"}});
    // Logs in as u1, the automatic user, so the change below concerns an account that is logged
    // in.
    reopen(true);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->result(), int(QDialog::Accepted), kKelvoTestPatienceMs);
    if (plugin) {
        const QVariant account = QVariantList{"u1", "p1-new"};
        // The slot is called by name, and the check fails if no method with these argument types
        // exists. Both objects live in one thread, so the call has finished when the keyring is
        // looked at.
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "slot_ProTradeCmd", Q_ARG(int, RespPasswordChanged),
                                          Q_ARG(QVariant, account)));
    } else {
        m_centre->login().setPasswordChangeResult(0);
        KelvoAnalystUi_ModPwdDlg change;
        change.form()->mLineEditOldPwd->setText(QStringLiteral("p1"));
        change.form()->mLineEditNewPwd1->setText(QStringLiteral("p1-new"));
        change.form()->mLineEditNewPwd2->setText(QStringLiteral("p1-new"));
        QTest::mouseClick(change.form()->mButtonPwdOk, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{QStringLiteral("密码修改成功")}, kKelvoTestPatienceMs);
    }
    QCOMPARE(m_keyring->secret("kelvotest", "u1"), QStringLiteral("p1-new"));
    QCOMPARE(m_keyring->secret("kelvotest", "u2"), QStringLiteral("p2"));

    // The next automatic login sends the new password.
    const int connections = m_centre->login().server().connectionCount();
    // The count is taken before the dialog opens. Connections are numbered from 0, so that count
    // is also the index of the next one, whichever way the password was changed.
    reopen(true);
    QVERIFY(m_centre->login().waitForRequests(connections, 1));
    const QJsonObject para = m_centre->login().requestObjects(connections).first().value("para").toObject();
    QCOMPARE(para.value("username").toString(), QStringLiteral("u1"));
    QCOMPARE(para.value("password").toString(), QStringLiteral("p1-new"));
}

int main(int argc, char* argv[])
{
    // Its members are empty until init() runs, so no widget is created before the test run has
    // begun.
    tst_LoginUserData test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_LoginUserData.moc"
