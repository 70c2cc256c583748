#pragma once

#include "KelvoAnalyst_LoginInterface.h"
#include "MarketDataMetaTypes.h"
#include "Singleton.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVariantList>

class KelvoAnalyst_DataManagerUi;
class KelvoAnalyst_GraphInterface;
class KelvoAnalyst_JsonParserLogin;
class KelvoAnalyst_PriceInterface;
class tMerp;
struct tLoginMerp;
struct tLoginSessions;

// Turns a completed login into live market data and keeps the user logged
// in. startLinks fills the data pool from the login result and starts the
// chart-data and quote links; their quotes and series reach the GUI thread
// queued and go into the data pool, every quote also to the trading plug-in
// when trading is enabled. When the login link's thread ends, the login
// dialog opens again with the reason, and the program ends when no new login
// completes. The script host creates the one instance, after the data pool.
//
// The links are threads: every link dropped here is stopped and waited for,
// and what a dropped link had already sent is ignored. GUI thread only.
//
// Dynamic properties read by startLinks when F_SERVER_OVERRIDE is set (the
// server-settings dialog writes them): "graphIp", "priceIp" (hosts) and
// "graphPort", "pricePort" (port texts or numbers); empty or 0 keep the
// login result's value.
class KelvoAnalyst_DataManager : public QObject, public Singleton<KelvoAnalyst_DataManager>
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_DataManager(QObject* parent = nullptr);
    ~KelvoAnalyst_DataManager() override;

    // The windows' side; null (the default) skips every call to them.
    void setUi(KelvoAnalyst_DataManagerUi* ui) { m_ui = ui; }
    KelvoAnalyst_DataManagerUi* ui() const { return m_ui; }

    // The login dialog names each login link it starts here. The end of its
    // thread leads to slot_LoginThreadEnd; the end of a link that has been
    // replaced since changes nothing.
    void setLoginLink(KelvoAnalyst_LoginInterface* link);
    KelvoAnalyst_LoginInterface* loginLink() const { return m_loginLink.data(); }

    // After a successful login, in the GUI thread.
    void startLinks(const KelvoAnalyst_JsonParserLogin& result);
    // Drops both links: their link-state signals are disconnected, each is
    // stopped and waited for, then deleted.
    void stopLinks();
    // Rebuilds the data pool with the result's markets, commodities and
    // weekly trading hours.
    void applyLoginResult(const KelvoAnalyst_JsonParserLogin& result);
    // One quote packet of the quote link: applied to its commodity, and sent
    // to the trading plug-in when trading is enabled (also for a commodity
    // the pool does not know). An unreadable packet is dropped.
    void decodePrice(const QByteArray& packet);

    // Runs the login dialog (autoLogin 1 at program start, else 0) with the
    // message, or opened on its registration page.
    void execLoginDialog(int autoLogin, const QString& message);
    void execRegisterDialog();

    // The 16 entries of the trading plug-in's CmdPriceData (PriceDataEntry).
    static QVariantList priceDataList(qint32 market, const QString& code, const quint32* words);
    // Adds the weekly trading hours of the commodity's session records to
    // merp->sessions: per weekday the first opening minute, then the offsets
    // of every later close and open from it (0 to 1439). Records are taken
    // in ascending id order; a missing id adds nothing.
    static void addSessions(tMerp* merp, const tLoginMerp& entry, const QMap<int, tLoginSessions>& records);
    // The relogin text for the login link's reloginReason.
    static QString reloginText(int reason);

    KelvoAnalyst_PriceInterface* quoteLink() const { return m_quoteLink; }
    KelvoAnalyst_GraphInterface* chartLink() const { return m_chartLink; }
    QString quoteHost() const { return m_quoteHost; }
    int quotePort() const { return m_quotePort; }
    QString chartHost() const { return m_chartHost; }
    int chartPort() const { return m_chartPort; }
    // From the start of the links until the login link's thread ends or a
    // new login starts.
    bool loggedIn() const { return m_loggedIn; }
    // A new login attempt has started: logged out until its links start.
    void clearLoggedIn() { m_loggedIn = false; }

signals:
    // Either link's connection came or went.
    void signal_ConnectionStateChange();

public slots:
    void slot_PriceData(QSharedPointer<QByteArray> packet);
    void slot_GraphData(QSharedPointer<tGraphData> series);
    // HK-stock path: a tick packet for the commodity of its id.
    void slot_FBFJData(QSharedPointer<tFBFJData> packet);
    // The end of the current login link (a call from another sender, or
    // without a current link, changes nothing): logged out; then, unless a
    // login dialog is open, the update dialog closes and slot_StartRelogin
    // follows queued with the reason's text. The ended link is current no
    // more.
    void slot_LoginThreadEnd();
    // The login dialog again; the program ends when no login completes.
    void slot_StartRelogin(QString message);

private:
    void applyServerOverrides();
    void createLinks(const KelvoAnalyst_JsonParserLogin& result);

    KelvoAnalyst_PriceInterface* m_quoteLink = nullptr;
    KelvoAnalyst_GraphInterface* m_chartLink = nullptr;
    QString m_quoteHost;
    int m_quotePort = 0;
    QString m_chartHost;
    int m_chartPort = 0;
    bool m_loggedIn = false;

    KelvoAnalyst_DataManagerUi* m_ui = nullptr;
    QPointer<KelvoAnalyst_LoginInterface> m_loginLink;
    // Count the links made, so that what a dropped link queued before it
    // went is told apart from what the current ones send.
    quint64 m_linkSerial = 0;
    quint64 m_loginSerial = 0;
};
