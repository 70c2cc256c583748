#pragma once

class QDialog;
class QLineEdit;
class QPushButton;

// The password-change dialog's widgets, 421 x 253 without a layout: the
// background picture draws the title and the captions, the frameless edit
// lines sit in its white boxes. The dialog owns the widgets.
class Ui_KelvoAnalystUi_ModPwdDlg
{
public:
    void setupUi(QDialog* dialog);

    QPushButton* mButtonPwdOk = nullptr;
    QPushButton* mButtonPwdCancel = nullptr;
    QPushButton* mCloseBtn = nullptr;
    QLineEdit* mLineEditOldPwd = nullptr;
    QLineEdit* mLineEditNewPwd1 = nullptr;
    QLineEdit* mLineEditNewPwd2 = nullptr;
};
