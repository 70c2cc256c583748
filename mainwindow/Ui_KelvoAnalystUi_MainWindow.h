#pragma once

class KelvoAnalystLua_GraphWindow;
class KelvoAnalystUi_NetstateIndicator;
class KelvoAnalystUi_TcpSpeedIndicator;
class KelvoAnalystUi_TimeWidget;
class KelvoAnalystUi_TrendWindow;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The main window's widget tree. Widgets are addressed by object name by the
// style sheet ":/res/main.qss", by the window and by its helpers, so every
// name here is fixed. setupUi builds the tree on the window; the window owns
// the widgets, the record only points at them.
class Ui_KelvoAnalystUi_MainWindow
{
public:
    void setupUi(QMainWindow* window);

    QWidget* centralwidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;

    QWidget* head = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* logo = nullptr;
    QPushButton* btn_update = nullptr;
    QPushButton* btn_sysmenu = nullptr;
    QPushButton* btn_min = nullptr;
    QPushButton* btn_max = nullptr;
    QPushButton* btn_close = nullptr;

    QWidget* title = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* btn_return = nullptr;
    QPushButton* btn_trend = nullptr;
    QPushButton* btn_kline = nullptr;
    QPushButton* btn_selselect = nullptr;

    QWidget* cent = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QWidget* left = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* lbtn0 = nullptr;
    QPushButton* lbtn1 = nullptr;
    QPushButton* lbtn2 = nullptr;
    QPushButton* lbtn3 = nullptr;
    QWidget* widget = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QStackedWidget* stack = nullptr;
    // Pages 0 and 1 of the stack: the quote table and the chart page.
    KelvoAnalystUi_TrendWindow* trend = nullptr;
    KelvoAnalystLua_GraphWindow* main = nullptr;
    QWidget* forum_container = nullptr;
    QWidget* trade_container = nullptr;

    QWidget* bottom = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    KelvoAnalystUi_TcpSpeedIndicator* indicator_tcpspeed = nullptr;
    KelvoAnalystUi_NetstateIndicator* indicator_price = nullptr;
    KelvoAnalystUi_NetstateIndicator* indicator_graph = nullptr;
    KelvoAnalystUi_NetstateIndicator* indicator_trade = nullptr;
    KelvoAnalystUi_NetstateIndicator* indicator_login = nullptr;
    KelvoAnalystUi_TimeWidget* time = nullptr;

private:
    QWidget* makeHead(QWidget* parent);
    QWidget* makeTitle(QWidget* parent);
    QWidget* makeCent(QWidget* parent);
    QWidget* makeBottom(QWidget* parent);
};
