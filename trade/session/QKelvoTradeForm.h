#pragma once

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QTabWidget;
class QVBoxLayout;
class QWidget;

// The trade widget's form: a risk line above a tab widget of four account
// pages, "挂牌信息", "未保价订单", "保价订单" and "资金信息", the third current.
// The session puts the views into the pages' layouts.
class QKelvoTradeForm
{
public:
    // Builds the form on widget around riskLabel, which becomes "lab_risk".
    void setupUi(QWidget* widget, QLabel* riskLabel);

    QGridLayout* gridLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lab_risk = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* m_orderTabWidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* m_positionTabWidget = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QWidget* m_ValueInsureOrderWidget = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* m_bankRollTabWidget = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
};
