#pragma once

class QDialog;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The server-settings dialog's widgets, 472 x 347: the cache button and a
// group of the chart-data and quote servers' host and port fields with the
// clear and set buttons. The dialog owns the widgets.
class Ui_KelvoAnalyst_DbgWidget
{
public:
    void setupUi(QDialog* dialog);

    QPushButton* Btn_clean = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* edt_graphIp = nullptr;
    QLineEdit* edt_graphPort = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* edt_priceIp = nullptr;
    QLineEdit* edt_pricePort = nullptr;
    QPushButton* btn_clear = nullptr;
    QPushButton* btn_setting = nullptr;
};
