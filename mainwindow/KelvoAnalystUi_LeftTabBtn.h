#pragma once

#include <QPushButton>

// A left tab: a checkable push button whose caption reads top to bottom,
// one character a line (KelvoAnalystUi_LeftTabBtn_Style).
class KelvoAnalystUi_LeftTabBtn : public QPushButton
{
public:
    class Style;

    explicit KelvoAnalystUi_LeftTabBtn(QWidget* parent = nullptr);
};
