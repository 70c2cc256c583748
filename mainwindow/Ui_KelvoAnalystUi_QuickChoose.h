#pragma once

class KelvoAnalystUi_ChooseWidget;
class QDialog;
class QLineEdit;
class QVBoxLayout;

// The quick chooser's widget tree, 228 x 223: the result list "content" over
// the edit line "lineEdit". The dialog owns the widgets.
class Ui_KelvoAnalystUi_QuickChoose
{
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    KelvoAnalystUi_ChooseWidget* content = nullptr;
    QLineEdit* lineEdit = nullptr;
};
