#pragma once

class KelvoAnalystUi_ElidedLabel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The form of a forum panel: a header (title, choice button, "更多") over
// the rows, and a line (hidden) saying that the rows could not be had, with
// a button that asks again.
class Ui_KelvoAnalystForum_Widget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    KelvoAnalystUi_ElidedLabel* forum_title = nullptr;
    QPushButton* btn_setting = nullptr;
    QPushButton* btn_more = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* failed = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lab_failed = nullptr;
    QPushButton* btn_reload = nullptr;

    void setupUi(QWidget* panel);
};
