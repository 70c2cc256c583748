#pragma once

#include <QString>

// The trade actions, other than orders and takes, whose press sends one
// request and waits for its answer.
enum class TradeAction {
    Cancel,
    StopLoss,
    Delivery,
    Refresh,
    DemoAccount,
    Password,
};

// Shown at once when the request of action could not be sent (the trade
// link or the network is down): there is no answer to wait for, and the
// window that sends gives its controls back for another try.
QString tradeNotSentText(TradeAction action);
