#pragma once

#include "tBar.h"
#include "tHKSMerpItem.h"
#include "tMerpQuote.h"
#include "tTickSeries.h"

#include <QList>
#include <QMap>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <limits>

class KelvoAnalyst_DataPool;

// A commodity of the market model. It registers itself for scripts: its
// handle names its registry table until the record goes.
class tMerp
{
public:
    // The states of dataStates: no request yet, a request pending, a
    // history loaded (older bars may be asked for), the last reply empty.
    enum HistoryState : int { HistoryNone = 0, HistoryPending = 1, HistoryLoaded = 2, HistoryExhausted = 3 };

    explicit tMerp(KelvoAnalyst_DataPool* pool);
    ~tMerp();

    // The last quote's last price; 0 when there is none.
    double lastPrice() const;

    int handle;
    // Bars per period (BarPeriod), oldest first.
    QMap<int, QVector<QSharedPointer<tBar>>> histories;
    QSharedPointer<tMerpQuote> quote;
    // History request state per period (HistoryState), as scripts read it.
    QVector<int> dataStates;
    KelvoAnalyst_DataPool* pool;
    QString name;
    QString code;
    qint32 marketId = 0;
    double diff = 0.0;
    // One 32-bit word: decimals shown, scale factor (0: the market's) and
    // whether values are multiplied by it (else divided).
    qint32 precision : 5;
    quint32 unit : 26;
    quint32 unitMultiplies : 1;
    qint32 merpIndex = 0;
    // Per weekday 1-7: [first opening minute, close1, open2, close2, ...],
    // the later entries as offsets from the first opening minute.
    QMap<int, QList<int>> sessions;
    tTickSeries priceSteps;
    tTickSeries ticks;
    // The trading day of the quote record as the quote road applied it: the
    // start of its day bar on the wall clock (wallClockMSecs); kNoQuotedDay
    // before the first. The running week and month bars leave that day's
    // volume to the quote.
    static constexpr qint64 kNoQuotedDay = std::numeric_limits<qint64>::min();
    qint64 quotedDayWall = kNoQuotedDay;
    // Of the running week (0) and month (1) bar: the first trading day (as
    // quotedDayWall) that its stored volume leaves out. A history holds the
    // days before the centre's day when it came, a bar the quotes built
    // those before its last quote's; the quote brings its day's volume
    // unless that day is before this one. kNoQuotedDay while neither set it.
    qint64 runningDaysFromWall[2] = {kNoQuotedDay, kNoQuotedDay};
    // The HK-stock side; only with F_USE_HKSTOCK_INTERFACE.
    QScopedPointer<tHKSMerpItem> hksItem;

private:
    Q_DISABLE_COPY(tMerp)
};
