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
