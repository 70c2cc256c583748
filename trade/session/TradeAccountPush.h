#pragma once

#include "TradeReply.h"

#include <QMetaType>
#include <QMutex>
#include <QSharedPointer>

// An account push ("update_user") the trade link read and handed on, until
// the session takes it. A push read while an earlier one still waits for
// the session joins it, so the session applies the newest only, however
// many came while it was busy. The link joins in its thread, the session
// takes in the GUI thread.
class TradeAccountPush
{
public:
    explicit TradeAccountPush(const TradeReply& push);

    // Folds a later push in: its funds and the lists it holds replace
    // those held, a list it lacks stays. False, nothing folded, once the
    // session took this one.
    bool join(const TradeReply& later);
    // The newest push with the lists folded in; once.
    TradeReply take();

private:
    QMutex m_mutex;
    TradeReply m_push;
    bool m_taken = false;
};

Q_DECLARE_METATYPE(QSharedPointer<TradeAccountPush>)
