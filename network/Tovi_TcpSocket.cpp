/*
 * Keeps byte totals and per-second rates for both directions behind one mutex. No timer is needed:
 * counting and asking first roll the counter to the current second of a shared clock. While
 * counting is off, count() returns on the atomic flag without taking the lock.
 */
#include "Tovi_TcpSocket.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

namespace {

// One direction: a running total and the bytes of the current and the last
// whole second of a monotonic clock.
struct Counter
{
    quint64 total = 0;
    qint64 second = 0;
    quint64 thisSecond = 0;
    quint64 lastSecond = 0;

    void roll(qint64 now)
    {
        if (now == second)
            return;
        // Going from second 7 to 8, the finished sum becomes the last one; going from 7 to 10,
        // second 9 was empty, so it is 0.
        lastSecond = (now == second + 1) ? thisSecond : 0;
        thisSecond = 0;
        second = now;
    }
};

struct Counters
{
    QMutex mutex;
    QElapsedTimer clock;
    Counter directions[2];

    qint64 nowSeconds() const { return clock.elapsed() / 1000; }
};

std::atomic<bool> g_enabled{false};

Counters& counters()
{
    static Counters instance;
    return instance;
}

} // namespace

void Tovi_TcpSocket::enableCalculater()
{
    Counters& c = counters();
    QMutexLocker lock(&c.mutex);
    if (!c.clock.isValid())
        c.clock.start();
    // Set after the clock has started, so count() does not read an invalid clock.
    g_enabled = true;
}

bool Tovi_TcpSocket::isCalculaterEnabled()
{
    return g_enabled;
}

void Tovi_TcpSocket::count(Direction direction, quint64 bytes)
{
    if (!g_enabled)
        return;
    Counters& c = counters();
    QMutexLocker lock(&c.mutex);
    Counter& counter = c.directions[direction == Received];
    counter.roll(c.nowSeconds());
    counter.thisSecond += bytes;
    counter.total += bytes;
}

void Tovi_TcpSocket::getSpeed(quint32* rate, quint64* total, bool direction)
{
    Counters& c = counters();
    QMutexLocker lock(&c.mutex);
    Counter& counter = c.directions[direction ? 1 : 0];
    // Without this the last rate would stay forever once traffic stops.
    if (c.clock.isValid())
        counter.roll(c.nowSeconds());
    if (rate)
        *rate = quint32(qMin<quint64>(counter.lastSecond, 0xffffffffu));
    if (total)
        *total = counter.total;
}
