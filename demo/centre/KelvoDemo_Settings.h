#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class KelvoAnalyst_ConfigHelper;

// What the demonstration centre serves and where: the ports (0 takes a free
// loopback port), the visitor account and the password form of the build,
// and the web paths its configuration fetches. fromConfig() takes them from
// a build configuration, so the centre serves the shipped build as it is.
struct KelvoDemo_Settings
{
    quint16 loginPort = 0;
    quint16 registerPort = 0;
    quint16 tradePort = 0;
    quint16 quotePort = 0;
    quint16 chartPort = 0;
    quint16 webPort = 0;
    // A round of quotes this often.
    int quoteIntervalMs = 250;
    // The HK-stock path: a login names the login file, quotes go by id to
    // the commodities subscribed, chart data comes in blocks and in chart
    // databases made on demand.
    bool hkStock = false;
    // The trade requests (their Bc) that are carried out but whose answers
    // are dropped, as a link that loses them would.
    QStringList swallowedAnswers;
    // The trade requests that are carried out but whose answers go out
    // answerDelaySecs late; the connection's later answers wait behind them.
    QStringList heldAnswers;
    int answerDelaySecs = 30;
    // The answers due while one is held go at once: queries first.
    bool queriesFirst = false;
    // How many of the next trade requests of each kind (their Bc, account
    // loads included) are dropped unread: not carried out, never answered,
    // the connection kept.
    QMap<QString, int> droppedRequests;

    QString visitorName;
    QString visitorPassword;
    bool md5Login = false;
    // The build's version, as the update description names it.
    QString version;
    // What the update description offers: the build's own version, one
    // version more, or one more that the build must take.
    enum UpdateOffer { UpdateNone, UpdateNewer, UpdateForced };
    UpdateOffer update = UpdateNone;

    // Paths on the web server (empty: not served).
    QString updatePath;
    QString serverListVersionPath;
    QString merpPropertyPath;
    QString userNamePath;
    // The contract page (trade0's AgreementUrl).
    QString agreementPath;
    // The demo-account service (trade0 registerUrl and SimulateModpwdUrl:
    // flag 17 applies, flag 23 changes a password) and the merchandise
    // detail page (MerpPropertyMerpUrl).
    QString demoAccountPaths[2];
    QString productPagePath;
    // The lister page of the listing tables (MerpPropertyUserpUrl).
    QString listerPagePath;
    // The title buttons' pages (registration, user centre, payment, ...).
    QStringList webPagePaths;
    // The message channels on the web server, as the configuration names
    // them, and how often one more message is published (0: never).
    QStringList messageUrls;
    int messageIntervalMs = 20000;
    // The forum's path on the web server (empty: no forum) and how often a
    // new topic is posted and announced (0: never).
    QString forumPath;
    int forumIntervalMs = 30000;
    QString advPath;
    QString advMd5Path;

    // The trade server's port when none is configured: the trade-server list
    // the centre publishes names it.
    static constexpr quint16 kDefaultTradePort = 9402;
    // The quote and chart-data servers keep these ports, so a program still
    // logged in finds them again when the centre comes back.
    static constexpr quint16 kDefaultQuotePort = 9404;
    static constexpr quint16 kDefaultChartPort = 9405;

    // Every port 0, so that the servers take free loopback ports.
    void takeFreePorts();
    // Reads the configuration's sections, hence not const.
    static KelvoDemo_Settings fromConfig(KelvoAnalyst_ConfigHelper& config);
    // Where the trade-server list itself lies: beside its version file.
    QString serverListPath() const;
};
