/*
 * Turns a build configuration into the centre's settings. Plain fields are copied first; then the
 * document is loaded, the addresses it holds are taken out as text, and it is released. Only after
 * that is the web port settled, because every address is then reduced to a path on that one port.
 * An address that lies elsewhere ends as an empty path or is left out of its list.
 */
#include "KelvoDemo_Settings.h"

#include "KelvoAnalyst_ConfigHelper.h"

#include <QDomElement>
#include <QUrl>

namespace {

// The path of a URL on the loopback web server at `port`; empty for any
// other server.
QString loopbackPath(const QString& url, quint16 port)
{
    // An address without a port counts as port 80, so it matches only when the web port is 80 too.
    // The host is compared as text: "localhost" does not match. The path comes back without query
    // or fragment.
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host() != QLatin1String("127.0.0.1") || parsed.port(80) != port)
        return QString();
    return parsed.path();
}

QString attributeOf(const QDomElement& trade0, const char* element, const char* attribute)
{
    // A missing element gives a null QDomElement, whose children are null and whose attributes are
    // empty, so the chain needs no checks and an absent section ends as an empty path.
    return trade0.firstChildElement("url").firstChildElement(element).attribute(QString::fromLatin1(attribute));
}

} // namespace

KelvoDemo_Settings KelvoDemo_Settings::fromConfig(KelvoAnalyst_ConfigHelper& config)
{
    KelvoDemo_Settings settings;
    settings.loginPort = config.loginPort;
    settings.registerPort = config.registerPort;
    settings.tradePort = kDefaultTradePort;
    settings.quotePort = kDefaultQuotePort;
    settings.chartPort = kDefaultChartPort;
    settings.visitorName = config.visitorUsername;
    settings.visitorPassword = config.visitorPassword;
    settings.md5Login = config.testFlag(F_USE_MD5_LOGIN);
    settings.version = config.version;
    settings.hkStock = config.testFlag(F_USE_HKSTOCK_INTERFACE);

    // The nodes are read only between loadDocument() and releaseDocument(). What is kept from them
    // is plain strings, so nothing below depends on the document.
    config.loadDocument();
    const QDomElement trade0 = config.trade0Node();
    const QString listVersionUrl = trade0.firstChildElement("ConfigUrl").text();
    const QString merpPropertyUrl = attributeOf(trade0, "name2", "MerpPropertyUrl");
    const QString userNameUrl = attributeOf(trade0, "name3", "CPuserNameUrl");
    const QString agreementUrl = attributeOf(trade0, "name3", "AgreementUrl");
    const QString demoAccountUrls[2] = {attributeOf(trade0, "name1", "registerUrl"),
                                        attributeOf(trade0, "name1", "SimulateModpwdUrl")};
    const QString productPageUrl = attributeOf(trade0, "name2", "MerpPropertyMerpUrl");
    const QString listerPageUrl = attributeOf(trade0, "name2", "MerpPropertyUserpUrl");
    // A title button's para may hold a user's and a test user's address.
    QStringList pageUrls;
    const QDomElement titlebtns = config.titleBtnsNode();
    // A para without the marker gives one entry, "A[***B" gives "A" and "B". Blanks around them
    // are trimmed further down, before the address is parsed.
    for (QDomElement btn = titlebtns.firstChildElement("btn"); !btn.isNull(); btn = btn.nextSiblingElement("btn"))
        pageUrls += btn.firstChildElement("para").text().split(QStringLiteral("[***"));
    QStringList messageUrls;
    const QDomElement messages = config.messageServerNode();
    for (QDomElement type = messages.firstChildElement("classNode"); !type.isNull();
         type = type.nextSiblingElement("classNode")) {
        const QDomElement items = type.firstChildElement("items");
        for (QDomElement item = items.firstChildElement("item"); !item.isNull(); item = item.nextSiblingElement("item"))
            messageUrls.append(item.firstChildElement("url").text());
    }
    const QString forumUrl = config.forumNode().firstChildElement("url").text();
    config.releaseDocument();

    // One web server answers every loopback address of the build: the
    // trade-server list's port, else the update description's.
    const QUrl anchor(listVersionUrl.isEmpty() ? config.updateUrl : listVersionUrl);
    // Only the port is taken from the anchor. With the list on port 9400 and the update
    // description on 9500, the web port is 9400 and updatePath stays empty. With neither address
    // the port is 80 and both paths are empty.
    settings.webPort = quint16(anchor.port(80));
    settings.updatePath = loopbackPath(config.updateUrl, settings.webPort);
    settings.serverListVersionPath = loopbackPath(listVersionUrl, settings.webPort);
    settings.merpPropertyPath = loopbackPath(merpPropertyUrl, settings.webPort);
    settings.userNamePath = loopbackPath(userNameUrl, settings.webPort);
    settings.agreementPath = loopbackPath(agreementUrl, settings.webPort);
    for (int i = 0; i < 2; ++i)
        settings.demoAccountPaths[i] = loopbackPath(demoAccountUrls[i], settings.webPort);
    settings.productPagePath = loopbackPath(productPageUrl, settings.webPort);
    settings.listerPagePath = loopbackPath(listerPageUrl, settings.webPort);
    for (const QString& url : qAsConst(pageUrls)) {
        const QString path = loopbackPath(url.trimmed(), settings.webPort);
        // Buttons may share a page, so a path is listed once, in the order first met.
        if (!path.isEmpty() && !settings.webPagePaths.contains(path))
            settings.webPagePaths.append(path);
    }
    for (const QString& url : qAsConst(messageUrls)) {
        // Here the path serves only as a test: the address is kept whole, and two that differ just
        // in their query both stay.
        if (!loopbackPath(url, settings.webPort).isEmpty() && !settings.messageUrls.contains(url))
            settings.messageUrls.append(url);
    }
    settings.forumPath = loopbackPath(forumUrl, settings.webPort);
    settings.advPath = loopbackPath(config.advUrl, settings.webPort);
    settings.advMd5Path = loopbackPath(config.advMd5Url, settings.webPort);
    return settings;
}

void KelvoDemo_Settings::takeFreePorts()
{
    // Call this after fromConfig(), whose result carries ports of its own. The web paths stay
    // valid, as they hold no port.
    loginPort = registerPort = tradePort = quotePort = chartPort = webPort = 0;
}

QString KelvoDemo_Settings::serverListPath() const
{
    if (serverListVersionPath.isEmpty())
        return QString();
    // "/cfg/Version.xml" has its last slash at index 4, so left(5) keeps "/cfg/" and the result is
    // "/cfg/SvrConfig.xml".
    return serverListVersionPath.left(serverListVersionPath.lastIndexOf(QLatin1Char('/')) + 1)
        + QStringLiteral("SvrConfig.xml");
}
