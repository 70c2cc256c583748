/*
 * Turns a login result into running quote and chart-data links and routes what they deliver into
 * the data pool. startLinks fills the pool with markets, commodities and sessions, drops the old
 * links, then creates, connects and starts new ones. Packets come back through queued lambdas that
 * compare a serial number, so data of an earlier login is ignored. The slots look up the commodity
 * and apply the data, by a separate path when the HK-stock helper exists. When the login link's
 * thread ends, the login dialog is queued to run again.
 */
#include "KelvoAnalyst_DataManager.h"

#include "ITradeInf.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManagerUi.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_HKSPriceAndGraphInterfaceHelper.h"
#include "KelvoAnalyst_HksCache.h"
#include "KelvoAnalyst_HksMerge.h"
#include "KelvoAnalyst_JsonParserLogin.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_PriceInterface.h"
#include "KelvoAnalyst_PriceInterfaceWire.h"
#include "KelvoLogging.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"
#include "tLoginSessions.h"
#include "tMerp.h"

#include <QDebug>
#include <QMetaObject>
#include <QVariant>
#include <algorithm>

namespace {

constexpr int kMinutesPerDay = 1440;

// A port text or number; empty or not a decimal number reads as 0.
int portOf(const QVariant& value)
{
    return value.toString().toInt(nullptr, 10);
}

// Brings a negative minute difference into the day by adding 1440: a close at 150 after an opening
// at 1260 gives -1110, so 330. Values of 1440 or more pass unchanged.
int minuteOffset(int minute)
{
    while (minute < 0)
        minute += kMinutesPerDay;
    return minute;
}

QVariant floatEntry(quint32 word)
{
    return QVariant(tMerpQuote::floatOf(word));
}

// The word is read as signed, so one above 0x7FFFFFFF reaches the plug-in as a negative number.
QVariant intEntry(quint32 word)
{
    return QVariant(qint32(word));
}

// Stops the link's thread and waits for it before the object goes, so a
// link dropped while connected never runs on into a deleted object.
template <typename Link>
void dropLink(Link*& link)
{
    // The pointer is taken by reference and nulled at the end, so dropping the same link twice
    // does nothing.
    if (!link)
        return;
    link->disconnectLinkState();
    link->stop();
    link->wait();
    delete link;
    link = nullptr;
}

} // namespace

KelvoAnalyst_DataManager::KelvoAnalyst_DataManager(QObject* parent)
    : QObject(parent)
{
}

KelvoAnalyst_DataManager::~KelvoAnalyst_DataManager()
{
    // The links are children of this object; left to QObject's destructor they would be deleted
    // without being stopped and waited for.
    stopLinks();
}

void KelvoAnalyst_DataManager::setLoginLink(KelvoAnalyst_LoginInterface* link)
{
    if (m_loginLink)
        disconnect(m_loginLink, &QThread::finished, this, nullptr);
    m_loginLink = link;
    // Counted up for a null link too, so that an end still queued from the previous link no longer
    // matches.
    const quint64 serial = ++m_loginSerial;
    if (!link)
        return;
    // A link dropped for a newer one may still have its end queued; the
    // serial, not the sender's address (which the new link may reuse), tells.
    connect(link, &QThread::finished, this, [this, serial] {
        if (serial == m_loginSerial)
            slot_LoginThreadEnd();
    });
}

void KelvoAnalyst_DataManager::startLinks(const KelvoAnalyst_JsonParserLogin& result)
{
    m_chartHost = result.GIP;
    m_chartPort = result.GPort;
    m_quoteHost = result.PIP;
    m_quotePort = result.PPort;
    // Runs after the login's addresses are stored, since an override replaces only the values it
    // has.
    if (KelvoAnalyst_ConfigHelper::flagSet(F_SERVER_OVERRIDE))
        applyServerOverrides();
    if (m_loginLink)
        m_loginLink->setHeartSecs(result.IntervalTime);
    // The ports travel as 16-bit values: shown unsigned, as the links use them.
    qCDebug(lcMarketData) << "图形服务器" << m_chartHost << quint16(m_chartPort);
    qCDebug(lcMarketData) << "价格服务器" << m_quoteHost << quint16(m_quotePort);

    // The commodities must be in the pool before the new links deliver anything: decodePrice and
    // slot_GraphData look them up there and pass over data without a match.
    applyLoginResult(result);
    if (result.dataVersions)
        if (const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance())
            KelvoAnalyst_HksCache::checkDataVersions(*pool, *result.dataVersions);
    // createLinks overwrites both link pointers, so the old links have to be gone first.
    stopLinks();
    createLinks(result);

    if (m_ui) {
        m_ui->attachLink(QStringLiteral("indicator_price"), QStringLiteral("报价网络"), m_quoteLink);
        m_ui->attachLink(QStringLiteral("indicator_graph"), QStringLiteral("图形网络"), m_chartLink);
    }
    // Connected before the start, so that the first connection is not missed.
    connect(m_quoteLink, &Tovi_LongLinkInterface::signal_NetStateChanged, this,
            &KelvoAnalyst_DataManager::signal_ConnectionStateChange);
    connect(m_chartLink, &Tovi_LongLinkInterface::signal_NetStateChanged, this,
            &KelvoAnalyst_DataManager::signal_ConnectionStateChange);
    // A lost chart-data connection leaves no history request pending.
    if (KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance())
        connect(m_chartLink, &Tovi_LongLinkInterface::signal_NetStateChanged, pool,
                &KelvoAnalyst_DataPool::slot_ChartNetStateChanged);
    // A port above 32767 turns negative in the cast, 50000 becoming -15536, but keeps its 16 bits;
    // quint16 reads them back as 50000.
    m_chartLink->start(m_chartHost, short(m_chartPort));
    m_quoteLink->start(m_quoteHost, short(m_quotePort));

    if (KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance())
        pool->loadSelfSelect();
    if (m_ui) {
        m_ui->refreshQuoteMarkets();
        m_ui->initAfterLogin();
    }
}

// Reads four properties of this object and applies each on its own. An unset one reads as an empty
// text or port 0, which keeps the login's value.
void KelvoAnalyst_DataManager::applyServerOverrides()
{
    const QString graphIp = property("graphIp").toString();
    const QString priceIp = property("priceIp").toString();
    const int graphPort = portOf(property("graphPort"));
    const int pricePort = portOf(property("pricePort"));
    if (!graphIp.isEmpty())
        m_chartHost = graphIp;
    if (!priceIp.isEmpty())
        m_quoteHost = priceIp;
    if (graphPort != 0)
        m_chartPort = graphPort;
    if (pricePort != 0)
        m_quotePort = pricePort;
}

void KelvoAnalyst_DataManager::createLinks(const KelvoAnalyst_JsonParserLogin& result)
{
    // Each lambda below keeps its own copy of this number. If it is 5, the next login's stopLinks
    // makes the counter 6 and createLinks 7, so a late packet carrying 5 is dropped.
    const quint64 serial = ++m_linkSerial;

    m_quoteLink = new KelvoAnalyst_PriceInterface(this);
    m_quoteLink->setHeartSecs(result.PIntervalTime);
    // slot_StartRelogin reads this after the login dialog to decide whether the application goes
    // on.
    m_loggedIn = true;
    m_chartLink = new KelvoAnalyst_GraphInterface(this);
    m_chartLink->setHeartSecs(result.GIntervalTime);
    // On the HK-stock path the subscription follows the charts shown.
    if (m_chartLink->hksCommander())
        m_chartLink->setDbUrl(result.dbUrl);
    else
        m_quoteLink->setFirstMsg(KelvoAnalyst_PriceInterfaceWire::marketSubscription(result));

    // Queued from the links' threads. A packet or series still queued when
    // its link is dropped belongs to the old login and is ignored.
    connect(m_quoteLink, &KelvoAnalyst_PriceInterface::signal_PriceData, this,
            [this, serial](QSharedPointer<QByteArray> packet) {
                if (serial == m_linkSerial)
                    slot_PriceData(packet);
            });
    connect(m_chartLink, &KelvoAnalyst_GraphInterface::signal_GraphData, this,
            [this, serial](QSharedPointer<tGraphData> series) {
                if (serial == m_linkSerial)
                    slot_GraphData(series);
            });
    connect(m_chartLink, &KelvoAnalyst_GraphInterface::signal_FBFJData, this,
            [this, serial](QSharedPointer<tFBFJData> packet) {
                if (serial == m_linkSerial)
                    slot_FBFJData(packet);
            });
}

void KelvoAnalyst_DataManager::stopLinks()
{
    dropLink(m_quoteLink);
    dropLink(m_chartLink);
    // Outdates whatever the dropped links still have queued, even when no new links follow.
    ++m_linkSerial;
}

void KelvoAnalyst_DataManager::applyLoginResult(const KelvoAnalyst_JsonParserLogin& result)
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (!pool)
        return;
    pool->rebuildLuaDataPool();
    for (const tLoginMarket& market : result.markets) {
        const int marketHandle = pool->addMarket(market);
        for (const tLoginMerp& entry : market.merps) {
            const int merpHandle = pool->addMerp(marketHandle, entry);
            // A negative handle means there is no commodity to attach sessions to; the rest of the
            // market still loads.
            if (merpHandle < 0)
                continue;
            if (tMerp* merp = pool->merpFromHandle(merpHandle))
                addSessions(merp, entry, result.sessionRecords);
        }
    }
}

// Fills the weekday lists that the bar arithmetic reads. The first entry is the first opening in
// minutes after midnight; every later one is an offset from it. Sessions 540-690 and 780-900 give
// 540, 150, 240, 360, so first plus last is the final close, 900. Offsets that come out negative
// belong to the next day and are wrapped by minuteOffset.
void KelvoAnalyst_DataManager::addSessions(tMerp* merp, const tLoginMerp& entry,
                                           const QMap<int, tLoginSessions>& records)
{
    // A set has no order of its own; ascending ids keep a weekday's list the
    // same from run to run.
    QList<int> ids = entry.sessionIds.values();
    std::sort(ids.begin(), ids.end());
    for (int id : qAsConst(ids)) {
        const auto record = records.constFind(id);
        if (record == records.constEnd())
            continue;
        // The count comes from the login data; the limit keeps the loop inside the opens and
        // closes arrays.
        const int pairs = qMin(int(record->count), tLoginSessions::kMaxPairs);
        for (int weekday = 1; weekday <= 7; ++weekday) {
            // Bit 1 stands for Monday up to bit 7 for Sunday, and bit 0 is not looked at: a mask
            // of 62 selects Monday to Friday.
            if (!(record->weekdays & (1u << weekday)))
                continue;
            // Creates the weekday's list if missing. With no pairs it stays empty, which the bar
            // arithmetic counts as no sessions.
            QList<int>& minutes = merp->sessions[weekday];
            for (int i = 0; i < pairs; ++i) {
                if (minutes.isEmpty())
                    minutes.append(record->opens[i]);
                else
                    minutes.append(minuteOffset(record->opens[i] - minutes.first()));
                minutes.append(minuteOffset(record->closes[i] - minutes.first()));
            }
        }
    }
}

void KelvoAnalyst_DataManager::decodePrice(const QByteArray& packet)
{
    const char* codeBytes = nullptr;
    int codeSize = 0;
    qint32 market = 0;
    quint32 words[KelvoAnalyst_PriceInterfaceWire::kQuoteWordCount];
    if (!KelvoAnalyst_PriceInterfaceWire::readPacketBytes(packet, &codeBytes, &codeSize, &market, words))
        return;
    if (KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance()) {
        // A quote for an unknown commodity changes nothing in the pool but is still passed to the
        // trading plug-in below.
        if (tMerp* merp = pool->findMerpByBytes(market, codeBytes, codeSize))
            pool->applyQuote(merp, words);
    }
    if (!KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED) || !m_ui)
        return;
    // The code as text only for the plug-in.
    QString code;
    KelvoAnalyst_PriceInterfaceWire::readCode(codeBytes, codeSize, &code);
    if (ITradeInf* trade = m_ui->tradeInterface())
        trade->sendCommand(CmdPriceData, QVariant(priceDataList(market, code, words)));
}

// Lays a quote out by position for the plug-in: market, code, the levels as price and volume
// pairs, then the last and the second price. The order is the contract, as the entries carry no
// names.
QVariantList KelvoAnalyst_DataManager::priceDataList(qint32 market, const QString& code, const quint32* words)
{
    QVariantList list;
    list.reserve(PD_EntryCount);
    list << QVariant(market) << QVariant(code);
    // Price and volume of each level, in the plug-in's order.
    for (int priceWord : tMerpQuote::kLevelPriceWords)
        list << floatEntry(words[priceWord]) << intEntry(words[priceWord - 1]);
    list << floatEntry(words[tMerpQuote::LastPriceWord]) << floatEntry(words[tMerpQuote::SecondPriceWord]);
    return list;
}

// Reasons 1 and 2 have their own texts; any other number, 0 included, is reported as the server
// having quit.
QString KelvoAnalyst_DataManager::reloginText(int reason)
{
    switch (reason) {
    case 1:
        return QStringLiteral("用户在别处登录");
    case 2:
        return QStringLiteral("您的密码已被修改,请重新登录");
    default:
        return QStringLiteral("服务器退出,请重新登录");
    }
}

void KelvoAnalyst_DataManager::execLoginDialog(int autoLogin, const QString& message)
{
    if (m_ui)
        m_ui->runLoginDialog(autoLogin, message, KelvoAnalyst_DataManagerUi::SignInPage);
}

void KelvoAnalyst_DataManager::execRegisterDialog()
{
    if (m_ui)
        m_ui->runLoginDialog(0, QString(), KelvoAnalyst_DataManagerUi::RegisterPage);
}

void KelvoAnalyst_DataManager::slot_PriceData(QSharedPointer<QByteArray> packet)
{
    if (!packet)
        return;
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (KelvoAnalyst_HKSHelper::instance()) {
        if (pool)
            KelvoAnalyst_HksMerge::applyPricePacket(*pool, *packet, m_ui ? m_ui->tradeInterface() : nullptr);
        // Returns even without a pool, so an HK-stock packet never reaches decodePrice, which
        // reads another layout.
        return;
    }
    decodePrice(*packet);
}

// On the HK-stock path the series names its commodity by mapID and is merged; otherwise market and
// code find it and the bars are applied to the series' period. A series without a matching
// commodity is dropped.
void KelvoAnalyst_DataManager::slot_GraphData(QSharedPointer<tGraphData> series)
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (!series || !pool)
        return;
    if (KelvoAnalyst_HKSHelper::instance()) {
        if (tMerp* merp = pool->merpById(series->mapID))
            KelvoAnalyst_HKSHelper::mergeGraphData(*pool, merp, *series);
        return;
    }
    if (tMerp* merp = pool->findMerp(series->market, series->code))
        pool->applyGraphData(merp, series->period, series->bars);
}

void KelvoAnalyst_DataManager::slot_FBFJData(QSharedPointer<tFBFJData> packet)
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (!packet || !pool)
        return;
    if (tMerp* merp = pool->merpById(packet->mapID))
        KelvoAnalyst_HKSHelper::deliverTicks(*pool, merp, *packet);
}

void KelvoAnalyst_DataManager::slot_LoginThreadEnd()
{
    KelvoAnalyst_LoginInterface* link = m_loginLink.data();
    QObject* from = sender();
    // A direct call has no sender and is accepted; a notice from a link other than the current one
    // is not.
    if (!link || (from && from != link))
        return;
    // The link is done; a second notice of its end changes nothing.
    const int reason = link->reloginReason();
    setLoginLink(nullptr);
    m_loggedIn = false;
    // With the login dialog already open, the user can sign in again there, so no second one is
    // queued.
    if (m_ui && m_ui->isLoginDialogOpen())
        return;
    if (m_ui)
        m_ui->closeUpdateDialog();
    // Queued so that the dialog runs from the event loop, after this handler has returned. The
    // slot is found by name at run time, so renaming it or changing its parameter breaks the call
    // without a compile error.
    QMetaObject::invokeMethod(this, "slot_StartRelogin", Qt::QueuedConnection, Q_ARG(QString, reloginText(reason)));
}

void KelvoAnalyst_DataManager::slot_StartRelogin(QString message)
{
    execLoginDialog(0, message);
    // slot_LoginThreadEnd cleared the flag and createLinks sets it again, so if it is still false
    // here no new login went through.
    if (!m_loggedIn && m_ui)
        m_ui->exitApplication();
}
