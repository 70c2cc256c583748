#include "tTickSeries.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "MarketConversions.h"

#include <cstring>

namespace {

// A series that grows past this keeps one point less than it.
constexpr int kMaxPoints = 100;
constexpr int kDayPeriod = 6;

bool flagSet(unsigned int mask)
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    return config && config->testFlag(mask);
}

qint64 wholeSecond(const QDateTime& time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

} // namespace

void tTickSeries::addQuote(const quint32* words)
{
    const qint64 stamp = qint64(quint64(words[20]) | (quint64(words[21]) << 32));
    const QDateTime t = flagSet(F_USE_HKSTOCK_INTERFACE) ? QDateTime::fromMSecsSinceEpoch(stamp)
                                                         : serverSecsToDateTime(stamp);
    float price = 0.0f;
    std::memcpy(&price, &words[0], sizeof price);
    addPoint(t, double(price), double(qint32(words[6])));

    if (items.size() > kMaxPoints)
        items.remove(0, items.size() - (kMaxPoints - 1));
}

void tTickSeries::addPoint(const QDateTime& t, double price, double volume)
{
    // A new trading day starts a new series.
    if (!items.isEmpty() && flagSet(F_CLEAR_YESTERTAY_HISTORY)
        && barStartTime(owner, items.last()->time, kDayPeriod, true) != barStartTime(owner, t, kDayPeriod, true))
        items.clear();

    const QSharedPointer<tFBFJItem> prev = items.isEmpty() ? QSharedPointer<tFBFJItem>() : items.last();
    const QDateTime prevTime = prev ? prev->time : QDateTime();
    const double prevPrice = prev ? prev->price : price;
    if (prev && prev->volume == volume && flagSet(F_NOHISTRORY_OF_NOTRANSNUMCHANGE))
        return;

    if (mode == EveryQuote || !prev || prev->price != price) {
        QSharedPointer<tFBFJItem> point(new tFBFJItem);
        point->change = price - prevPrice;
        items.append(point);
    }
    tFBFJItem& last = *items.last();
    last.time = t;
    last.price = price;
    last.volume = volume;

    if (prevTime.isValid() && wholeSecond(last.time) == wholeSecond(prevTime))
        last.time = prevTime.addMSecs(1);
}
