#pragma once

class QFrame;
class QHBoxLayout;
class KelvoAnalystUi_ElidedLabel;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// The message page's form: the channel column "list" on the left, the
// content view (title, time, body, "上一篇" and "下一篇") on the right.
class Ui_KelvoMessageForm
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* list = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QWidget* fcontainer = nullptr;
    KelvoAnalystUi_ElidedLabel* ftitle = nullptr;
    QLabel* ftime = nullptr;
    QFrame* line = nullptr;
    QTextEdit* fcontent = nullptr;
    QFrame* line_2 = nullptr;
    QWidget* widget = nullptr;
    QPushButton* btn_prev = nullptr;
    QPushButton* btn_next = nullptr;

    void setupUi(QWidget* form);
};
