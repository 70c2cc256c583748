#include "KelvoDemo_Accounts.h"

#include "GbkCodec.h"
#include "Md5.h"

const QString KelvoDemo_Accounts::kDemoUser = QStringLiteral("demo");
const QString KelvoDemo_Accounts::kDemoPassword = QStringLiteral("demo123");

KelvoDemo_Accounts::KelvoDemo_Accounts(const QString& visitorName, const QString& visitorPassword, bool md5Login)
    : m_md5Login(md5Login)
{
    m_accounts.append({kDemoUser, kDemoPassword, 1001, QStringLiteral("演示用户")});
    if (!visitorName.isEmpty() && visitorName != kDemoUser)
        m_accounts.append({visitorName, visitorPassword, 1000, QStringLiteral("游客")});
}

const KelvoDemo_Accounts::Account* KelvoDemo_Accounts::find(const QString& name) const
{
    for (const Account& account : m_accounts) {
        if (account.name == name)
            return &account;
    }
    return nullptr;
}

KelvoDemo_Accounts::LoginResult KelvoDemo_Accounts::checkMarketLogin(const QString& name,
                                                                     const QString& wirePassword) const
{
    const Account* account = find(name);
    if (!account)
        return UnknownUser;
    const QString expected = m_md5Login ? md5HexLower(GbkCodec::fromUnicode(account->password)) : account->password;
    return wirePassword == expected ? Accepted : WrongPassword;
}

KelvoDemo_Accounts::LoginResult KelvoDemo_Accounts::checkTradeLogin(const QString& name,
                                                                    const QString& wirePassword) const
{
    if (name != user().name)
        return UnknownUser;
    const bool matches = wirePassword == md5HexDashed(user().password) || wirePassword == user().password;
    return matches ? Accepted : WrongPassword;
}
