#pragma once

#include <QList>
#include <QString>

// The accounts of the demonstration centre: the user demo / demo123, the
// simulation (test) user moni01 / moni123 and the build's visitor account. The market-data login carries the password as
// typed, or its lower-case MD5 digest when the build logs in with digests;
// the trade login carries the dashed digest (the clear text too, for a
// client started to send it so).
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
    };
    enum LoginResult { Accepted = 0, UnknownUser = 2, WrongPassword = 3 };

    static const QString kDemoUser;
    static const QString kDemoPassword;
    // A name the build's TestUserParttern takes for a test user.
    static const QString kSimulationUser;
    static const QString kSimulationPassword;

    KelvoDemo_Accounts(const QString& visitorName, const QString& visitorPassword, bool md5Login);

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
    const Account& user() const { return m_accounts.first(); }

private:
    QList<Account> m_accounts;
    bool m_md5Login;
};
