#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// The close-position dialog's form: the commodity, the buy and the sell
// row (the dialog shows the one that closes), a confirm and a cancel
// button, and the hidden variety combo.
class PingCanForm
{
public:
    // Builds the widgets as children of dialog.
    void setupUi(QDialog* dialog);

    QWidget* title = nullptr;
    QLabel* label_Title = nullptr;
    QLabel* label = nullptr;
    QComboBox* m_mpNameComoBox = nullptr;
    QCheckBox* m_synCheckBox = nullptr;
    QLabel* label_3 = nullptr;
    QDoubleSpinBox* m_buyPriceDoubleSpinBox = nullptr;
    QLabel* label_6 = nullptr;
    QSpinBox* m_buyNumberSpinBox = nullptr;
    QLabel* label_18 = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* m_sellPriceDoubleSpinBox = nullptr;
    QLabel* label_7 = nullptr;
    QSpinBox* m_sellNumberSpinBox = nullptr;
    QLabel* label_21 = nullptr;
    QLabel* m_sellMAXLabel = nullptr;
    QPushButton* mOK = nullptr;
    QPushButton* mCanncel = nullptr;
    QComboBox* m_merpComboBox = nullptr;
};
