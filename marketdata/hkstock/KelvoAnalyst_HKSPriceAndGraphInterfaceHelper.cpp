/*
 * Keeps the quote link subscribed to exactly the commodities that visible charts show. Timer
 * passes and connection events both end in slot_StartSubscrib(), which compares the wanted set
 * with m_subscribed and sends the whole new set when they differ. The commander gets that set
 * before the request goes out, so that a reply can be paired with it. Afterwards added commodities
 * are marked as subscribed and removed ones are released.
 */
#include "KelvoAnalyst_HKSPriceAndGraphInterfaceHelper.h"
#include "KelvoLogging.h"

#include "GbkCodec.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataManagerUi.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_HKSPriceCommander.h"
#include "KelvoAnalyst_PriceInterface.h"

#include <QDebug>
#include <QStringList>

KelvoAnalyst_HKSPriceAndGraphInterfaceHelper::KelvoAnalyst_HKSPriceAndGraphInterfaceHelper(
    Tovi_LongLinkInterface* link, KelvoAnalyst_HKSPriceCommander* commander)
    : QObject(link)
    , m_link(link)
    , m_commander(commander)
{
    m_subscribeTimer.setSingleShot(true);
    connect(&m_subscribeTimer, &QTimer::timeout, this, &KelvoAnalyst_HKSPriceAndGraphInterfaceHelper::slot_StartSubscrib);
    // Without a commander a pass returns early, so the chart-data link needs no connection events.
    if (m_commander)
        connect(link, &Tovi_LongLinkInterface::signal_NetStateChanged, this,
                &KelvoAnalyst_HKSPriceAndGraphInterfaceHelper::onNetState);
}

void KelvoAnalyst_HKSPriceAndGraphInterfaceHelper::restartSubscribeTimer()
{
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    KelvoAnalyst_DataManagerUi* ui = manager ? manager->ui() : nullptr;
    if (!ui)
        return;
    m_subscribeTimer.stop();
    // With the quote page hidden, requests at 0 ms and 60 ms make one pass at 160 ms.
    m_subscribeTimer.start(ui->isQuotePageShown() ? 800 : 100);
}

QByteArray KelvoAnalyst_HKSPriceAndGraphInterfaceHelper::subscription(const QSet<int>& set)
{
    QStringList ids;
    for (int id : set)
        ids << QString::number(id);
    // The ids 3 and 7 give "mapID":[3,7], in no fixed order since the set is unordered; an empty
    // set gives [].
    return GbkCodec::fromUnicode(
        QStringLiteral("{\"cmdCode\":\"7004\",\"mapID\":[%1]}\r\n\r\n").arg(ids.join(QLatin1Char(','))));
}

void KelvoAnalyst_HKSPriceAndGraphInterfaceHelper::onNetState(int state)
{
    // A new connection knows no subscription: the pass sends the full set.
    if (state == 1)
        m_subscribed.clear();
    slot_StartSubscrib();
}

void KelvoAnalyst_HKSPriceAndGraphInterfaceHelper::slot_StartSubscrib()
{
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    KelvoAnalyst_DataManagerUi* ui = manager ? manager->ui() : nullptr;
    KelvoAnalyst_PriceInterface* quoteLink = manager ? manager->quoteLink() : nullptr;
    if (!ui || !quoteLink || !quoteLink->isConnected() || !m_commander)
        return;
    m_subscribeTimer.stop();
    // Copied before m_subscribed is replaced: going from {1,2} to {2,3} adds 3, removes 1 and
    // sends {2,3}.
    const QSet<int> old = m_subscribed;
    m_subscribed = ui->visibleChartMerps();
    const QSet<int> added = m_subscribed - old;
    const QSet<int> removed = old - m_subscribed;
    // An empty set is sent too: it ends the quotes of the last chart gone.
    if (!added.isEmpty() || !removed.isEmpty()) {
        const QByteArray request = subscription(m_subscribed);
        qCDebug(lcMarketData) << "subscribe" << m_subscribed.size() << request;
        m_commander->pushSet(m_subscribed);
        m_link->sendRequest(request);
    }
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (!pool)
        return;
    for (int id : added) {
        tMerp* merp = pool->merpById(id);
        // An item in a later state keeps it, so a request under way is not set back.
        if (merp && merp->hksItem && merp->hksItem->state() == tHKSMerpItem::Unsubscribed)
            merp->hksItem->setState(tHKSMerpItem::Subscribed);
    }
    for (int id : removed) {
        if (tMerp* merp = pool->merpById(id))
            KelvoAnalyst_HKSHelper::release(*pool, merp);
    }
}
