#pragma once

#include <QString>

// Which order dialog's wording a result code is shown in: the order dialog
// and the quick dialogs, or the classic order dialog, which words 40 and 41
// apart and does not know 56.
enum class OrderResultTexts {
    OrderDialog,
    ClassicDialog,
};

// The text an add-order result code shows; "未解析编码: <code>" for a code
// the dialog does not know.
QString orderResultText(int code, OrderResultTexts texts);

// Shown at the press of an order or a take the session could not send (the
// trade link is down): there is no answer to wait for.
QString orderNotSentText();
// Shown at the press of an order without a price (the commodity's first
// quote has not come, or 0 was typed): nothing is sent.
QString orderWithoutPriceText();
// Shown when a close was not sent because its position now holds another
// commodity than the close names: the link is fine, the holdings moved.
QString closeOfAnotherCodeText();
