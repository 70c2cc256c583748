/*
 * Adds the user's login to addresses on the forum server and opens pages in the browser.
 * forumOpenWithLogin runs each address through forumLoginQuery, which asks isForumServerUrl before
 * it appends anything. The server's address comes from the data holder and the login from the
 * configuration helper.
 */
#include "KelvoAnalystForum_LoginQuery.h"

#include "GbkCodec.h"
#include "KelvoAnalystForum_Data.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoForumLogging.h"
#include "KelvoPlatform_Launcher.h"
#include "ProgramMessageBox.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {

// Fills in the scheme's usual port, so an https address with ":443" and one without a port compare
// as equal.
int effectivePort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

bool isForumServerUrl(const QString& url)
{
    const KelvoAnalystForum_Data* data = KelvoAnalystForum_Data::instance;
    if (!data)
        return false;
    const QUrl address(url);
    const QUrl forum(data->url);
    // The empty host test matters while no base address is set: without it, two addresses lacking
    // scheme and host would match.
    return address.isValid() && forum.isValid() && !forum.host().isEmpty()
        && address.scheme().compare(forum.scheme(), Qt::CaseInsensitive) == 0
        && address.host().compare(forum.host(), Qt::CaseInsensitive) == 0
        && effectivePort(address) == effectivePort(forum);
}

void forumLoginQuery(QString& url)
{
    if (!isForumServerUrl(url))
        return;
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    const QString name = config ? config->userName : QString();
    const QString password = config ? config->password : QString();
    const QByteArray digest =
        QCryptographicHash::hash(GbkCodec::fromUnicode(password), QCryptographicHash::Md5).toHex();
    url += url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    url += QStringLiteral("username=%1&password=%2")
               .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), QString::fromLatin1(digest));
}

void forumOpenWithLogin(const QString& address, QWidget* over)
{
    QString url = address;
    forumLoginQuery(url);
    if (!KelvoPlatform_Launcher::isWebUrl(QUrl(url))) {
        // Only the scheme is logged, which keeps the login and the rest of the address out of the
        // log.
        qCDebug(lcForum) << "not opened: not a web address, scheme" << QUrl(address).scheme();
        return;
    }
    KelvoPlatform_Launcher::openWebPage(QUrl(url),
                                        ProgramMessageBox::later(KelvoPlatform_Launcher::notOpenedText(), over));
}
