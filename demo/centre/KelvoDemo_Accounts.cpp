/*
 * Checks what clients send at login against one in-memory list of accounts and changes that list
 * under m_mutex. The constructor fills it with the two built-in users and, when one is named, the
 * visitor; registrations and demo applications append to it later. The checks compare the client's
 * text with a form computed from the stored password, except that the trade login of a demo
 * account with a changed password goes by the digest it was given. findLocked takes no lock
 * itself, for use where m_mutex is already held: the mutex is not recursive, so calling find there
 * would deadlock.
 */
#include "KelvoDemo_Accounts.h"

#include "GbkCodec.h"
#include "Md5.h"

#include <QMutexLocker>
#include <QRandomGenerator>

const QString KelvoDemo_Accounts::kDemoUser = QStringLiteral("demo");
const QString KelvoDemo_Accounts::kDemoPassword = QStringLiteral("demo123");
const QString KelvoDemo_Accounts::kSimulationUser = QStringLiteral("moni01");
const QString KelvoDemo_Accounts::kSimulationPassword = QStringLiteral("moni123");
const QString KelvoDemo_Accounts::kCheckCode = QStringLiteral("123456");
const QString KelvoDemo_Accounts::kChecksum = QStringLiteral("76");

namespace {

// Differs from the other ids given out here: the built-in users have 1001 and 1002, and later
// accounts count up from m_nextUid, 2001.
const qint32 kVisitorUid = 1000;
const int kPhoneDigits = 11;

bool isPhoneNumber(const QString& text)
{
    if (text.size() != kPhoneDigits)
        return false;
    // Compared with ASCII '0' to '9' rather than through QChar::isDigit, which would also take the
    // digits of other scripts.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

KelvoDemo_Accounts::KelvoDemo_Accounts(const QString& visitorName, const QString& visitorPassword, bool md5Login)
    : m_md5Login(md5Login)
{
    // Must stay the first entry, since user() returns the head of the list.
    m_accounts.append(new Account{kDemoUser, kDemoPassword, 1001, QStringLiteral("演示用户"), false, {}});
    m_accounts.append(new Account{kSimulationUser, kSimulationPassword, 1002, QStringLiteral("模拟用户"), true, {}});
    if (!visitorName.isEmpty() && !find(visitorName))
        m_accounts.append(new Account{visitorName, visitorPassword, kVisitorUid, QStringLiteral("游客"), false, {}});
}

KelvoDemo_Accounts::~KelvoDemo_Accounts()
{
    qDeleteAll(m_accounts);
}

const KelvoDemo_Accounts::Account* KelvoDemo_Accounts::findLocked(const QString& name) const
{
    for (const Account* account : m_accounts) {
        if (account->name == name)
            return account;
    }
    return nullptr;
}

const KelvoDemo_Accounts::Account* KelvoDemo_Accounts::find(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    return findLocked(name);
}

const KelvoDemo_Accounts::Account* KelvoDemo_Accounts::findUser(qint64 uid) const
{
    QMutexLocker lock(&m_mutex);
    for (const Account* account : m_accounts) {
        // Compared at 64 bits, so a uid too large for qint32 matches nothing instead of wrapping
        // round to a listed id.
        if (account->uid == uid && uid != kVisitorUid)
            return account;
    }
    return nullptr;
}

QString KelvoDemo_Accounts::wireForm(const QString& password) const
{
    // The digest is taken over the GBK bytes, so a password with Chinese characters gives another
    // digest than its UTF-8 form would.
    return m_md5Login ? md5HexLower(GbkCodec::fromUnicode(password)) : password;
}

KelvoDemo_Accounts::LoginResult KelvoDemo_Accounts::checkMarketLogin(const QString& name,
                                                                     const QString& wirePassword) const
{
    QMutexLocker lock(&m_mutex);
    const Account* account = findLocked(name);
    if (!account)
        return UnknownUser;
    return wirePassword == wireForm(account->password) ? Accepted : WrongPassword;
}

KelvoDemo_Accounts::LoginResult KelvoDemo_Accounts::checkTradeLogin(const QString& name,
                                                                    const QString& wirePassword) const
{
    QMutexLocker lock(&m_mutex);
    const Account* account = findLocked(name);
    // The visitor gets the same result as a name that is not listed.
    if (!account || account->uid == kVisitorUid)
        return UnknownUser;
    if (!account->tradeDigest.isEmpty())
        return wirePassword == account->tradeDigest ? Accepted : WrongPassword;
    const bool matches = wirePassword == md5HexDashed(account->password) || wirePassword == account->password;
    return matches ? Accepted : WrongPassword;
}

bool KelvoDemo_Accounts::checkWebToken(const QString& name, const QString& token) const
{
    QMutexLocker lock(&m_mutex);
    // The visitor logs in with an empty name and password.
    const Account* account = findLocked(name);
    const QString password = account ? account->password : QString();
    if (!account && !name.isEmpty())
        return false;
    return token == md5HexDashed(name + md5HexDashed(password));
}

KelvoDemo_Accounts::RegisterResult KelvoDemo_Accounts::registerNumber(const QString& phone, const QString& password,
                                                                      const QString& captcha, const QString& checksum)
{
    QMutexLocker lock(&m_mutex);
    // Tested first, so a listed number is reported as known even when the code or checksum is
    // wrong too.
    if (findLocked(phone))
        return KnownNumber;
    if (!isPhoneNumber(phone) || password.isEmpty() || captcha != kCheckCode || checksum != kChecksum)
        return Refused;
    m_accounts.append(new Account{phone, password, m_nextUid++, phone, false, {}});
    return Registered;
}

KelvoDemo_Accounts::Account KelvoDemo_Accounts::applyForDemoAccount(const QString& holder)
{
    QRandomGenerator* random = QRandomGenerator::global();
    QMutexLocker lock(&m_mutex);
    // The first free name from a random one on.
    const quint32 start = random->bounded(10000u);
    QString name;
    for (quint32 i = 0; i < 10000; ++i) {
        // The number wraps round: from 9998 on, the names tried are moni9998, moni9999, moni0000
        // and so on.
        name = QStringLiteral("moni%1").arg((start + i) % 10000, 4, 10, QLatin1Char('0'));
        if (!findLocked(name))
            break;
    }
    const QString password = QStringLiteral("%1").arg(random->bounded(1000000u), 6, 10, QLatin1Char('0'));
    Account* account = new Account{name, password, m_nextUid++, holder, true, {}};
    m_accounts.append(account);
    // The copy is made before the lock is released, so a password change on another thread cannot
    // interfere with it.
    return *account;
}

char KelvoDemo_Accounts::changeDemoPassword(const QString& name, const QString& oldDigest, const QString& newDigest)
{
    QMutexLocker lock(&m_mutex);
    Account* account = const_cast<Account*>(findLocked(name));
    if (!account || !account->demo || newDigest.isEmpty())
        return 'A';
    const QString current = account->tradeDigest.isEmpty() ? md5HexDashed(account->password) : account->tradeDigest;
    if (oldDigest != current)
        return 'B';
    // The password field keeps its old text, so the market data login and the web token still go
    // by that one.
    account->tradeDigest = newDigest;
    return 'T';
}

int KelvoDemo_Accounts::changePassword(qint32 uid, const QString& wireOldPassword, const QString& newPassword)
{
    QMutexLocker lock(&m_mutex);
    for (Account* account : m_accounts) {
        if (account->uid != uid)
            continue;
        // An empty new password gives the same code as a wrong old one and leaves the account as
        // it was.
        if (wireOldPassword != wireForm(account->password) || newPassword.isEmpty())
            return WrongPassword;
        account->password = newPassword;
        return 0;
    }
    return WrongPassword;
}
