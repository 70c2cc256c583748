#pragma once

#include "Tovi_LongLinkCommander.h"

#include <QList>
#include <QMutex>
#include <QSet>

// The request pump of the HK-stock quote link: it keeps the subscription
// sets sent and not yet answered, oldest first, so that each snapshot
// reply is read against the set it answers. Sets of an earlier connection
// are forgotten at both ends of a connection.
class KelvoAnalyst_HKSPriceCommander : public Tovi_LongLinkCommander
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_HKSPriceCommander(QObject* parent = nullptr);

    void onLoopStart() override;
    void onLoopEnd() override;

    // GUI thread: a set sent.
    void pushSet(const QSet<int>& set);
    // Link thread: the oldest set waiting; empty when none waits.
    QSet<int> popSet();

private:
    QMutex m_mutex;
    QList<QSet<int>> m_pendingSets;
};
