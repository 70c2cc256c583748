#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The quick order dialog's form: the quick zone (one press at the best
// quote), the listing zone (a price of one's own) and the three best buy
// and sell quotes.
class QuickTradeForm
{
public:
    // Builds the widgets as children of dialog.
    void setupUi(QDialog* dialog);

    QGroupBox* groupBox = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_12 = nullptr;
    QLabel* LblSell = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* LblBuy = nullptr;
    QLabel* label = nullptr;
    QSpinBox* Sbox_num = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* mBtnBuy = nullptr;
    QPushButton* mBtnSell = nullptr;

    QGroupBox* groupBox_2 = nullptr;
    QLabel* label_8 = nullptr;
    QComboBox* m_mpNameComoBox = nullptr;
    QCheckBox* m_synCheckBox = nullptr;
    QLabel* label_6 = nullptr;
    QDoubleSpinBox* m_buyPriceDoubleSpinBox = nullptr;
    QLabel* label_7 = nullptr;
    QSpinBox* m_buyNumberSpinBox = nullptr;
    QLabel* label_18 = nullptr;
    QPushButton* m_buyPushButton = nullptr;
    QLabel* label_9 = nullptr;
    QDoubleSpinBox* m_sellPriceDoubleSpinBox = nullptr;
    QLabel* label_10 = nullptr;
    QSpinBox* m_sellNumberSpinBox = nullptr;
    QLabel* label_21 = nullptr;
    QPushButton* m_sellPushButton = nullptr;

    QLabel* label_4 = nullptr;
    QTableWidget* mBuyWidget = nullptr;
    QLabel* label_5 = nullptr;
    QTableWidget* mSellWidget = nullptr;
};
