#pragma once

#include "QKelvoTrade.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

// Holds the session's clock while it lives: no deadline is acted upon,
// however long the case takes meanwhile, so a case can look at a request
// waiting with a short deadline on any machine. When it goes, a clock the
// session set and the hold kept runs at once and tells every request whose
// deadline has passed; one the session never set stays still.
class RequestClockHold : public QObject
{
public:
    RequestClockHold() { QKelvoTrade::instance()->requestClock()->installEventFilter(this); }
    ~RequestClockHold() override
    {
        QTimer* clock = QKelvoTrade::instance()->requestClock();
        clock->removeEventFilter(this);
        if (m_kept)
            clock->start(0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        static_cast<QTimer*>(watched)->stop();
        m_kept = true;
        return true;
    }

private:
    bool m_kept = false;
};
