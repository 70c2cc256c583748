#pragma once

#include "KelvoAnalyst_HksReplyDecoder.h"

#include <QObject>
#include <QSet>
#include <QTimer>

class KelvoAnalyst_HKSPriceCommander;
class Tovi_LongLinkInterface;

// The HK-stock side of a quote or chart-data link: the decoder's state
// (link thread) and, on the quote link, the subscription to the
// commodities that visible charts show. A pass finds those commodities and
// sends the set ("7004" by "mapID", empty when no chart is left) when it
// changed; chart changes restart
// a single-shot timer, so a burst of them makes one pass. A new
// connection subscribes the full set again. GUI thread, but for the
// decoder's state.
class KelvoAnalyst_HKSPriceAndGraphInterfaceHelper : public QObject
{
    Q_OBJECT

public:
    // `commander` is the quote link's (null on the chart-data link).
    KelvoAnalyst_HKSPriceAndGraphInterfaceHelper(Tovi_LongLinkInterface* link,
                                                 KelvoAnalyst_HKSPriceCommander* commander);

    HksDecoderState& decoder() { return m_decoder; }
    const QSet<int>& subscribed() const { return m_subscribed; }
    QTimer& subscribeTimer() { return m_subscribeTimer; }

    // A pass after 800 ms while the quote page shows, else after 100 ms;
    // a restart moves it.
    void restartSubscribeTimer();
    void requestSubscribe() { restartSubscribeTimer(); }

    // The subscription request of a set.
    static QByteArray subscription(const QSet<int>& set);

public slots:
    void slot_StartSubscrib();

private:
    void onNetState(int state);

    Tovi_LongLinkInterface* const m_link;
    KelvoAnalyst_HKSPriceCommander* const m_commander;
    QTimer m_subscribeTimer;
    HksDecoderState m_decoder;
    QSet<int> m_subscribed;
};
