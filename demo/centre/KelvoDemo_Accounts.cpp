#include "KelvoDemo_Accounts.h"

#include "GbkCodec.h"
#include "Md5.h"

const QString KelvoDemo_Accounts::kDemoUser = QStringLiteral("demo");
const QString KelvoDemo_Accounts::kDemoPassword = QStringLiteral("demo123");
const QString KelvoDemo_Accounts::kSimulationUser = QStringLiteral("moni01");
const QString KelvoDemo_Accounts::kSimulationPassword = QStringLiteral("moni123");

namespace {

const qint32 kVisitorUid = 1000;

} // namespace

KelvoDemo_Accounts::KelvoDemo_Accounts(const QString& visitorName, const QString& visitorPassword, bool md5Login)
    : m_md5Login(md5Login)
{
    m_accounts.append({kDemoUser, kDemoPassword, 1001, QStringLiteral("演示用户")});
    m_accounts.append({kSimulationUser, kSimulationPassword, 1002, QStringLiteral("模拟用户")});
    if (!visitorName.isEmpty() && !find(visitorName))
        m_accounts.append({visitorName, visitorPassword, kVisitorUid, QStringLiteral("游客")});
}

const KelvoDemo_Accounts::Account* KelvoDemo_Accounts::find(const QString& name) const
{
    for (const Account& account : m_accounts) {
        if (account.name == name)
            return &account;
    }
    return nullptr;
}

const KelvoDemo_Accounts::Account* KelvoDemo_Accounts::findUser(qint64 uid) const
{
    for (const Account& account : m_accounts) {
        if (account.uid == uid && uid != kVisitorUid)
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
    const Account* account = find(name);
    if (!account || account->uid == kVisitorUid)
        return UnknownUser;
    const bool matches = wirePassword == md5HexDashed(account->password) || wirePassword == account->password;
    return matches ? Accepted : WrongPassword;
}

bool KelvoDemo_Accounts::checkWebToken(const QString& name, const QString& token) const
{
    // The visitor logs in with an empty name and password.
    const Account* account = find(name);
    const QString password = account ? account->password : QString();
    if (!account && !name.isEmpty())
        return false;
    return token == md5HexDashed(name + md5HexDashed(password));
}
