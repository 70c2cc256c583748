#pragma once

class KelvoAnalystUi_ChooseWidget;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The normal chooser's widget tree, 368 x 337: a caption and the edit line
// "lineEdit", the result list "content", and a frame with the buttons
// "m_pushButton_ok" (accept) and "m_pushButton_ca" (reject). The dialog owns
// the widgets.
class Ui_KelvoAnalystUi_NormalChoose
{
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;
    KelvoAnalystUi_ChooseWidget* content = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_pushButton_ok = nullptr;
    QPushButton* m_pushButton_ca = nullptr;
};
