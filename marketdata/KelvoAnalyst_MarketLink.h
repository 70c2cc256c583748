#pragma once

#include "KelvoAnalyst_HKSPriceAndGraphInterfaceHelper.h"
#include "KelvoAnalyst_HksReplyDecoder.h"
#include "KelvoLogging.h"
#include "MarketDataMetaTypes.h"
#include "Tovi_LongLinkInterface.h"

#include <QByteArray>
#include <QDebug>
#include <QVector>

// What the quote and chart-data links share: a long link that reconnects,
// whose thread runs the received bytes through a wire parser of its own and
// hands each whole payload on with deliver(). A stream out of step drops
// the connection; each new connection starts the parser afresh.
//
// On the HK-stock path the bytes are blocks instead (decodeHksReply), read
// with the state the link's HK-stock helper holds.
//
// Wire has parse(QByteArray&, QVector<Payload>*) returning an outcome with
// an OutOfStep value, and reset(). The destructor stops the loop and waits
// for it while the parser still exists.
template <class Wire, class Payload>
class KelvoAnalyst_MarketLink : public Tovi_LongLinkInterface
{
public:
    ~KelvoAnalyst_MarketLink() override
    {
        stop();
        wait();
    }

    void onReceive(QByteArray& buffer) final
    {
        if (m_hksHelper) {
            if (!decodeHksReply(m_hksHelper->decoder(), buffer, m_hksSide, *m_hksSink)) {
                qCDebug(lcMarketData) << metaObject()->className() << "block stream out of step, connection dropped";
                setErrorFlag(1);
            }
            return;
        }
        const auto outcome = m_wire.parse(buffer, &m_payloads);
        for (const Payload& payload : qAsConst(m_payloads))
            deliver(payload);
        m_payloads.clear();
        if (outcome == Wire::OutOfStep) {
            qCDebug(lcMarketData) << metaObject()->className() << "stream out of step, connection dropped";
            setErrorFlag(1);
        }
    }

    void onLoopStart() override
    {
        m_wire.reset();
        if (m_hksHelper)
            m_hksHelper->decoder().reset();
    }

    KelvoAnalyst_HKSPriceAndGraphInterfaceHelper* hksHelper() const { return m_hksHelper; }

protected:
    explicit KelvoAnalyst_MarketLink(QObject* parent)
        : Tovi_LongLinkInterface(parent)
    {
        registerMarketDataMetaTypes();
        // The data must keep coming: a lost connection, or one dropped for a
        // stream out of step, is made again.
        setNeedReconnect(true);
    }

    // Hands one payload on, in the link's thread. The default drops it: a
    // link torn down while its loop still runs reaches only this one.
    virtual void deliver(const Payload& payload) { Q_UNUSED(payload); }

    // Called by the constructor of a link of the HK-stock path; the helper
    // is a child of the link.
    void useHksBlocks(KelvoAnalyst_HKSPriceAndGraphInterfaceHelper* helper, HksLink side,
                      KelvoAnalyst_HksReplySink* sink)
    {
        m_hksHelper = helper;
        m_hksSide = side;
        m_hksSink = sink;
    }

private:
    KelvoAnalyst_HKSPriceAndGraphInterfaceHelper* m_hksHelper = nullptr;
    HksLink m_hksSide = HksLink::Quote;
    KelvoAnalyst_HksReplySink* m_hksSink = nullptr;
    Wire m_wire;
    // Reused from read to read, so a read costs no allocation of its own.
    QVector<Payload> m_payloads;
};
