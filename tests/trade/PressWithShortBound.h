#pragma once

#include "QKelvoTrade.h"
#include "TradeAnswerWait.h"

#include <QScopeGuard>

// Presses with an answer bound of boundMs for what the press sends at once,
// to see it told unanswered soon; the whole 20 s is kept in
// tst_TradeActionsUnanswered. The requests sent after it, the renewed
// connection's account load among them, get the whole bound, however late
// their answers come. Returns what press returns.
template <typename Press>
decltype(auto) pressWithShortBound(QKelvoTrade* session, int boundMs, Press press)
{
    session->setAnswerBoundMs(boundMs);
    const auto whole = qScopeGuard([session] { session->setAnswerBoundMs(TradeAnswerWait::defaultBoundMs()); });
    return press();
}
