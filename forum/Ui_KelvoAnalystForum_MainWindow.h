#pragma once

class KelvoAnalystForum_Widget;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressIndicator;
class QPushButton;
class QStackedWidget;
class QWidget;

// The form of the forum page: a loading page (spinner, retry) and the page
// of three panels.
class Ui_KelvoAnalystForum_MainWindow
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* page0 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QProgressIndicator* pi = nullptr;
    QLabel* lab_retry = nullptr;
    QPushButton* btn_retry = nullptr;
    QWidget* page1 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    KelvoAnalystForum_Widget* w0 = nullptr;
    QFrame* split0 = nullptr;
    KelvoAnalystForum_Widget* w1 = nullptr;
    QFrame* split1 = nullptr;
    KelvoAnalystForum_Widget* w2 = nullptr;

    void setupUi(QWidget* page);
};
