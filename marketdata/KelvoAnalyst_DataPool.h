#pragma once

#include "SelfSelectFile.h"
#include "Singleton.h"
#include "tMarket.h"
#include "tMerp.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QVariantList>
#include <QVector>

#include <vector>

class KelvoAnalyst_ServerTimeSyncLogin;
class KelvoAnalyst_ServerTimeSyncPrice;
class QTimer;
struct tLoginMarket;
struct tLoginMerp;
class tBar;

// The market model of the current login: markets and commodities with their
// quotes, histories and running series, the self-select list and the two
// server clocks, mirrored for scripts in the global "datapool" (datapool[
// market number].merps[i] are the commodities' registered tables). The
// script host creates it once; every login rebuilds its contents. GUI thread
// only. Lookups return pointers that stay valid while the pool holds the
// record, null for what is not there.
class KelvoAnalyst_DataPool : public QObject, public Singleton<KelvoAnalyst_DataPool>
{
    Q_OBJECT

public:
    // Called per commodity; clearing *goOn stops the walk.
    using MerpVisitor = void (*)(tMerp* merp, void* context, bool* goOn);

    explicit KelvoAnalyst_DataPool(QObject* parent = nullptr);
    ~KelvoAnalyst_DataPool() override;

    // The timer whose timeouts ask every chart to repaint (HK-stock path).
    static QTimer* refreshTimer();

    // Drops every market, commodity and the self-select list, and sets the
    // global "datapool" to what "DataPoolMeta.new" returns (nil when it
    // fails).
    void rebuildLuaDataPool();
    // The new market's handle.
    int addMarket(const tLoginMarket& entry);
    // The new commodity's handle; -1, changing nothing, for an unknown market.
    int addMerp(int marketHandle, const tLoginMerp& entry);

    const QMap<int, QSharedPointer<tMarket>>& markets() const { return m_markets; }
    // Counts the rebuilds: what was taken from an earlier model is stale.
    quint64 generation() const { return m_generation; }
    // The commodity of smallest handle in the market of smallest handle.
    tMerp* firstMerp() const;
    tMerp* findMerp(int marketNumber, const QString& code) const;
    // The same by the code's bytes as the quote link sends them (GBK), with
    // no text made.
    tMerp* findMerpByBytes(int marketNumber, const char* code, int size) const;
    tMerp* merpById(int merpIndex) const;
    tMarket* marketOf(const tMerp* merp) const;
    // By the handle of a live commodity: its market, the commodity, and the
    // name of a market or commodity. A released handle names nothing.
    tMarket* marketOfHandle(int handle) const;
    tMerp* merpFromHandle(int handle) const;
    QString nameOfHandle(int handle) const;
    // Markets, and their commodities, in handle order.
    void forEachMerp(MerpVisitor visitor, void* context) const;
    // Pending history requests (state 1) go back to 0, so charts ask again.
    void resetPendingRequests();

    // A quote (the 22 words of the quote body) applied to the commodity
    // (KelvoAnalyst_QuoteApplier::applyQuoteRecord), then
    // signal_PriceDataChanged; nothing for no commodity or a quote dropped
    // for its time.
    void applyQuote(tMerp* merp, const quint32* words);
    // A series of bars merged into the commodity's history of the period
    // (KelvoAnalyst_HistoryLoader::mergeHistory), then
    // signal_GraphDataChanged; nothing for no commodity or a period outside
    // the ten.
    void applyGraphData(tMerp* merp, int period, const QVector<QSharedPointer<tBar>>& bars);
    // Tell the charts: a quote of the commodity was applied, or chart data
    // changed (HK-stock path).
    void announcePriceChange(int merpIndex) { emit signal_PriceDataChanged(merpIndex); }
    void announceGraphChange() { emit signal_GraphDataChanged(); }
    // For the trading plug-in: market number, code, then [code, name] of
    // every commodity of the same market; empty for an unknown market.
    QVariantList tradeInfo(const tMerp* merp) const;

    // The self-select list of the logged-in user, kept in
    // "selfselect.data<user id>" in the data folder.
    void loadSelfSelect();
    bool isSelfSelect(int marketNumber, const QString& code) const;
    // Adds or removes the entry and rewrites the file; a failed write keeps
    // the change in memory only.
    void setSelfSelect(int marketNumber, const QString& code, bool add);

    KelvoAnalyst_ServerTimeSyncLogin* loginClock() const { return m_loginClock; }
    KelvoAnalyst_ServerTimeSyncPrice* priceClock() const { return m_priceClock; }

public slots:
    // The chart-data link's net state: 0 (the connection is gone) puts every
    // pending history request back, so the charts ask again once connected.
    void slot_ChartNetStateChanged(int state);

signals:
    // A quote was applied to the commodity with this merpIndex.
    void signal_PriceDataChanged(int merpIndex);
    void signal_GraphDataChanged();

private:
    void clearModel();
    tMerp* liveMerp(int handle, tMarket** market) const;
    void indexCode(const tMarket* market, tMerp* merp);

    QMap<int, QSharedPointer<tMarket>> m_markets;
    QMap<int, int> m_marketHandles;
    KelvoAnalyst_ServerTimeSyncLogin* m_loginClock;
    KelvoAnalyst_ServerTimeSyncPrice* m_priceClock;
    QSet<SelfSelectEntry> m_selfSelect;
    QMap<int, QSharedPointer<tMerp>> m_merpsByIndex;
    // Commodity handle to its market, so handle lookups need no walk.
    QHash<int, tMarket*> m_marketByMerpHandle;
    // What findMerp finds, by market number and the code's GBK bytes, in
    // that order; codes GBK cannot hold are left to findMerp.
    struct CodeEntry
    {
        int market;
        QByteArray code;
        tMerp* merp;
    };
    std::vector<CodeEntry> m_codeTable;
    quint64 m_generation = 0;
};
