#pragma once

#include "QKelvoTrade.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

// Holds the session's clock while it lives: no deadline is acted upon,
// however long the case takes meanwhile, so a case can look at a request
// waiting with a short deadline on any machine. When it goes the clock runs
// again and tells every request whose deadline has passed.
class RequestClockHold : public QObject
{
public:
    RequestClockHold() { QKelvoTrade::instance()->requestClock()->installEventFilter(this); }
    ~RequestClockHold() override
    {
        QTimer* clock = QKelvoTrade::instance()->requestClock();
        clock->removeEventFilter(this);
        clock->start(0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        // Set again as the hold goes.
        static_cast<QTimer*>(watched)->stop();
        return true;
    }
};
