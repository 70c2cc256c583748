#pragma once

#include <QString>

// The texts of the answers to cancels, stop-loss changes and deliveries, as
// their windows and the session show them (an order's are orderResultText).

// A del_order answer's text: "撤单成功" for result 1 with the order's id,
// the refusals 12, 13 and 15; empty for anything else, which shows nothing.
QString cancelResultText(int result, int orderId);
// An update_position answer's text; success is 0.
QString stopLossResultText(int result);
// A delivery answer's text; success is 0.
QString deliveryResultText(int result);

// An answer that came after its window stopped waiting, shown with the
// request it answers named: "<request>：<result>".
QString lateAnswerText(const QString& request, const QString& result);
