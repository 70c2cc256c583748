#pragma once

class KelvoAnalystUi_ElidedLabel;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The viewer's form: title, time and body in a scroll area, with "上一篇"
// and "下一篇" below.
class Ui_KelvoMessageNotifyWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    KelvoAnalystUi_ElidedLabel* title = nullptr;
    QLabel* time = nullptr;
    QFrame* line_2 = nullptr;
    QLabel* content = nullptr;
    QFrame* line = nullptr;
    QWidget* widget = nullptr;
    QPushButton* btn_prev = nullptr;
    QPushButton* btn_next = nullptr;

    void setupUi(QWidget* viewer);
};
