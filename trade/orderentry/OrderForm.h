#pragma once

class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// The order form both order dialogs are built on: the commodity and its
// buy and sell rows, the expand row, the merchandise detail panel and the
// place of the listing tables. The classic form adds the kind row and
// leaves out the unit labels, the processor and the description.
class OrderForm
{
public:
    enum Variant {
        OrderDialogForm,
        ClassicForm,
    };

    // Builds the widgets as children of dialog.
    void setupUi(QDialog* dialog, Variant variant);

    QWidget* title = nullptr;
    QLabel* label_Title = nullptr;
    QLabel* label = nullptr;
    QComboBox* m_mpNameComoBox = nullptr;
    QCheckBox* m_synCheckBox = nullptr;
    QLabel* label_2 = nullptr;   // classic only
    QLabel* m_pjLabel = nullptr; // classic only
    QLabel* label_3 = nullptr;
    QDoubleSpinBox* m_buyPriceDoubleSpinBox = nullptr;
    QLabel* label_6 = nullptr;
    QSpinBox* m_buyNumberSpinBox = nullptr;
    QLabel* label_18 = nullptr; // order dialog only
    QLabel* m_buyMAXLabel = nullptr;
    QPushButton* m_buyPushButton = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* m_sellPriceDoubleSpinBox = nullptr;
    QLabel* label_7 = nullptr;
    QSpinBox* m_sellNumberSpinBox = nullptr;
    QLabel* label_21 = nullptr; // order dialog only
    QLabel* m_sellMAXLabel = nullptr;
    QPushButton* m_sellPushButton = nullptr;
    QLabel* label_5 = nullptr;
    QPushButton* Btn_Expand = nullptr;
    QWidget* widget_MerpInfo = nullptr;
    QLabel* label_20 = nullptr;
    QComboBox* m_merpComboBox = nullptr;
    QPushButton* Btn_LookMerpPhoto = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_16 = nullptr;             // order dialog only
    QComboBox* m_Processorsname = nullptr; // order dialog only
    QLabel* label_19 = nullptr;
    QComboBox* m_numberDayComboBox = nullptr;
    QLabel* label_12 = nullptr;
    QLabel* label_17 = nullptr;
    QComboBox* m_addressComboBox = nullptr;
    QLabel* label_9 = nullptr;
    QLabel* label_15 = nullptr;
    QComboBox* m_qualityComboBox = nullptr;
    QLabel* label_10 = nullptr;
    QLabel* label_13 = nullptr;
    QComboBox* m_wrapperComboBox = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_14 = nullptr;      // order dialog only
    QLabel* mDiscribtion = nullptr; // order dialog only
    QCheckBox* checkBox_DefaultFlag = nullptr;
    QWidget* widget_MerpTableInfo = nullptr;
    QHBoxLayout* horizontalLayout_26 = nullptr;
};
