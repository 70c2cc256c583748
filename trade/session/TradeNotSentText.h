#pragma once

#include <QString>

// The trade actions whose press sends one request and awaits its answer.
enum class TradeAction {
    Order,
    Take,
    BatchClose,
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

// Shown once when the request of action went out and no answer came in
// time: what may have happened, and what to look at before sending again.
// For Refresh: the account was asked for twice and never came.
QString tradeNoAnswerText(TradeAction action);

// Shown when a web form's request of action went out and brought no result:
// the server answered with the error status (status above 0), or nothing
// came back before the connection ended (status 0). The change may have
// been made or not.
QString tradeWebNoResultText(TradeAction action, int status);

// Whether action changes the account (orders, positions, funds), which is
// then asked for again when its answer does not come.
bool tradeActionConcernsAccount(TradeAction action);

// Shown at the press of an order without a price (the commodity's first
// quote has not come, or 0 was typed): nothing is sent.
QString orderWithoutPriceText();

// Shown when a close was not sent because its position now holds another
// commodity than the close names: the link is fine, the holdings moved.
QString closeOfAnotherCodeText();

// Shown once for a request still awaiting its answer when the connection it
// went out on ended: that answer never comes, the link connects again and
// the account is asked for afresh with the new login.
QString tradeConnectionRenewedText(TradeAction action);

// Shown once when the trade link connected again and its login was refused
// with reason (the password changed elsewhere, say): nothing is traded on
// that connection.
QString tradeReloginRefusedText(const QString& reason);
