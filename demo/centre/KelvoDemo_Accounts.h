#pragma once

#include <QList>
#include <QMutex>
#include <QString>

// The accounts of the demonstration centre: the user demo / demo123, the
// simulation (test) user moni01 / moni123, the build's visitor account and
// the numbers registered during the run (in memory only). The market-data
// login carries the password as typed, or its lower-case MD5 digest when
// the build logs in with digests; the trade login carries the dashed digest
// (the clear text too, for a client started to send it so). The servers'
// threads share one object: the list and the passwords are read and changed
// under its lock; an account, once listed, stays at its address with its
// name, uid and holder.
class KelvoDemo_Accounts
{
public:
    struct Account
    {
        QString name;
        QString password;
        qint32 uid;
        // The holder's name as the trade login announces it.
        QString holder;
        // A demo account of the demo-account service (the simulation user
        // and those applied for during the run).
        bool demo = false;
        // Set by a demo password change: the only form its trade login
        // then takes.
        QString tradeDigest;
    };
    enum LoginResult { Accepted = 0, UnknownUser = 2, WrongPassword = 3 };
    enum RegisterResult { Registered = 0, Refused = 1, KnownNumber = 12 };

    static const QString kDemoUser;
    static const QString kDemoPassword;
    // A name the build's TestUserParttern takes for a test user.
    static const QString kSimulationUser;
    static const QString kSimulationPassword;
    // The check code every registration takes (no SMS is sent) and the
    // checksum the centre hands out with it: "123456" followed by "76" leaves
    // 1 modulo 97.
    static const QString kCheckCode;
    static const QString kChecksum;

    KelvoDemo_Accounts(const QString& visitorName, const QString& visitorPassword, bool md5Login);
    ~KelvoDemo_Accounts();
    KelvoDemo_Accounts(const KelvoDemo_Accounts&) = delete;
    KelvoDemo_Accounts& operator=(const KelvoDemo_Accounts&) = delete;

    LoginResult checkMarketLogin(const QString& name, const QString& wirePassword) const;
    // The users may trade, not the visitor.
    LoginResult checkTradeLogin(const QString& name, const QString& wirePassword) const;
    // Whether token is the web token of the account named: the dashed
    // digest of the name followed by the dashed digest of the password.
    bool checkWebToken(const QString& name, const QString& token) const;
    // The account of that name; null when there is none.
    const Account* find(const QString& name) const;
    // The trading account with that uid; null for none and the visitor.
    const Account* findUser(qint64 uid) const;
    const Account& user() const { return *m_accounts.constFirst(); }

    // A number that is no account yet may register with the check code and
    // checksum the centre gave out.
    RegisterResult registerNumber(const QString& phone, const QString& password, const QString& captcha,
                                  const QString& checksum);
    // A new demo account applied for: "moni" and four digits, a random
    // six-digit password, holder as its holder. A copy: the password may
    // change later.
    Account applyForDemoAccount(const QString& holder);
    // The demo-account service's password change, with dashed digests: 'A'
    // when name is no demo account, 'B' when oldDigest is not its
    // password's, else 'T', after which only newDigest opens its trade
    // login.
    char changeDemoPassword(const QString& name, const QString& oldDigest, const QString& newDigest);

    // The login link's password change of the account with that id: the old
    // password in the wire form of the login, the new one as typed. 0 done, 3
    // the old password is wrong (or no such account).
    int changePassword(qint32 uid, const QString& wireOldPassword, const QString& newPassword);

private:
    const Account* findLocked(const QString& name) const;
    QString wireForm(const QString& password) const;

    mutable QMutex m_mutex;
    // Owned; never removed, so their addresses hold for the centre's run.
    QList<Account*> m_accounts;
    bool m_md5Login;
    qint32 m_nextUid = 2001;
};
