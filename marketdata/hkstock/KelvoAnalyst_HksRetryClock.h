#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

// The steady time, in milliseconds, that the HK-stock path's retries wait
// on: one clock for the process. A test puts in a source it moves by hand
// and says when it moved it, so that the waits are measured again at once
// instead of after the real minutes. GUI thread only.
class KelvoAnalyst_HksRetryClock : public QObject
{
    Q_OBJECT

public:
    using Source = std::function<qint64()>;

    static KelvoAnalyst_HksRetryClock* instance();
    // The time now; never 0, so 0 may stand for "no time".
    static qint64 now();

    // Where the time comes from from now on; empty: the steady clock.
    void setSource(const Source& source);
    // The source jumped.
    void sourceMoved();

signals:
    void moved();

private:
    KelvoAnalyst_HksRetryClock();

    Source m_source;
    QElapsedTimer m_steady;
};
