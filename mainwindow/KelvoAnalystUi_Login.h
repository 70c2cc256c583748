#pragma once

#include "KelvoAnalyst_JsonParserLogin.h"
#include "Singleton.h"

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QTimeLine>
#include <QVariant>
#include <memory>

class BackgroundWork;
class ITradeInf;
class QImage;
class KelvoAnalyst_ConfigHelper;
class KelvoAnalyst_LoginInterface;
class KelvoAnalystUi_LoginRegisterHelper;
class Ui_KelvoAnalystUi_Login;

// The password as the cmd 102 login request carries it: with F_USE_MD5_LOGIN
// the MD5 digest of its GBK bytes in 32 lower-case hex digits, otherwise the
// password unchanged.
QString encodeLoginPassword(const QString& password);

// The modal login dialog the data manager runs whenever the program needs a
// login. It checks the fields, opens a new login link (the data manager's
// current one) with the login request as its first message, stores the user
// in the configuration, has the trading plug-in log the user in to a trade
// server when trading is enabled, then has the data manager start the
// market-data links and closes. A running login is cancelled with the same
// button. GUI thread only.
//
// A trade login answer counts only for the attempt of this dialog that sent
// CmdLogin and is still waiting: the plug-in logs in again after each of its
// reconnects, and a late answer must neither close another dialog nor start
// links with a stale result.
class KelvoAnalystUi_Login : public QDialog, public Singleton<KelvoAnalystUi_Login>
{
    Q_OBJECT

public:
    enum LoginState { Idle = 0, LoggingIn = 1, Cancelling = 2 };
    class UserData;

    // autoLogin lets a remembered automatic login start at once.
    KelvoAnalystUi_Login(bool autoLogin, QWidget* parent = nullptr);
    ~KelvoAnalystUi_Login() override;

    void setMessage(const QString& text);
    // Opens the registration page, reset.
    void showRegisterPage();
    int loginState() const { return m_loginState; }
    Ui_KelvoAnalystUi_Login* form() const { return m_ui; }
    UserData* userData() const { return m_userData.get(); }
    // The check-code button's 60-second count-down.
    QTimeLine* countDown() { return &m_countDown; }
    // Shows the centre's advertisement, decoded and scaled to its place.
    void showAdvertisementImage(const QImage& image);

public slots:
    void slot_TradeLoginEnd(int code, QVariant para);
    // Return or the keypad's Enter logs in from the sign-in page while idle.
    void slot_ShortcutEnter();
    // A demo account from the plug-in fills both edits.
    void slot_ProTradeCmd(int code, QVariant para);

protected slots:
    // Logs in, or cancels the running login.
    void slot_LoginReq();
    void slot_VisitorLoginReq();
    void slot_CancelTimeout();
    void slot_LoginEnd(QSharedPointer<KelvoAnalyst_JsonParserLogin> result);
    // Checking "自动连接" checks "记住密码"; unchecking "记住密码" unchecks
    // "自动连接".
    void slot_CheckBoxChecked(bool checked);
    // The name shown is the account: left after typing, picked from the
    // completer, or about to log in. A name other than the one the
    // password belongs to brings its remembered password (asked of the
    // keyring when not read yet) or none, and its boxes.
    void slot_usernameEditEnd();
    void slot_RegisterReq();
    void slot_RegisterReqEnd(bool ok);
    // Asks for a check code once the number has its 11 digits.
    void slot_GetCheckSum();
    void slot_GetCheckSumEnd(int rst);
    // The registration button opens the page, "已有账户" leaves it; with
    // trading both ask the plug-in for a demo account instead.
    void slot_RegisterPage();
    void slot_SetRegisterBtnState();
    void slot_CheckSumCounterDown();

protected:
    // The typed key sequence that opens the hidden server settings; keys do
    // not reach QDialog, so Escape never closes the dialog.
    void keyPressEvent(QKeyEvent* event) override;
    // Return and Enter in the open list of user names, a name highlighted,
    // belong to the list: they pick the name, as Tab and the mouse do, and
    // log in only once the list is closed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initUi();
    // A password came from the keyring: with its account still shown, it
    // fills an empty password, and boxes that were a guess show what is
    // stored; a login asked for meanwhile, or a remembered automatic one,
    // starts.
    void passwordArrived();
    // The user's remembered password, or none, and the boxes as stored.
    void showRemembered(const QString& user);
    // The boxes as stored for the user: a guess while its password is read.
    void showBoxes(const QString& user);
    // At start, once the shown account's password is read: a remembered
    // automatic login starts.
    void startAutomaticLogin();
    // Both edits set by the program: the password is the name's.
    void setAccount(const QString& user, const QString& password);
    // The advertisement image, and its refresh from the centre.
    void showAdvertisement();
    bool checkInput();
    void startLogin(const QString& user, const QString& password);
    void dropLoginLink();
    void finishLogin(bool ok, const QString& reason);
    // The text shown after "登录失败" for a failed market-data login.
    static QString failureReason(const KelvoAnalyst_JsonParserLogin& result,
                                 const KelvoAnalyst_ConfigHelper& configuration);
    void setLoggingIn(bool enabled);
    // Forgets the check code, stops the count-down, clears the page's edits.
    void resetRegisterPage();
    // The wait for the trade login ends: its pending result is released.
    void clearTradeLogin();
    void showBox(const QString& text);
    // The list of user names is open with a name highlighted.
    bool namePicking() const;
    // The plug-in's interface while trading is enabled, else null.
    static ITradeInf* tradeInterface();
    static bool tradingEnabled();

    int m_keySequencePos = 0;
    QTimeLine m_countDown;
    bool m_autoLogin;
    // The name the password shown belongs to.
    QString m_accountShown;
    // The account shown is still the one the dialog opened with.
    bool m_shownAtStart = true;
    // A login was asked for while the account's password was being read;
    // the account it was asked for.
    bool m_loginWaits = false;
    QString m_loginWaitsFor;
    int m_loginState = Idle;
    // Counts the login links this dialog started; what an earlier one
    // queued is told apart by it.
    quint64 m_attempt = 0;
    // Set while CmdLogin of the current attempt waits for its answer; the
    // trade helper keeps the login result meanwhile.
    bool m_tradeLoginSent = false;
    KelvoAnalystUi_LoginRegisterHelper* m_registerHelper = nullptr;
    // Reads the cached advertisement.
    BackgroundWork* m_reading;
    Ui_KelvoAnalystUi_Login* m_ui;
    std::unique_ptr<UserData> m_userData;
};
