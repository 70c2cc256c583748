#pragma once

class KelvoAnalystUi_ElidedLabel;
class QHBoxLayout;
class QLabel;
class QWidget;

// The form of a forum row: time (news), title, icons, time (topics).
class Ui_KelvoAnalystForum_Line
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lab0 = nullptr;
    KelvoAnalystUi_ElidedLabel* lab1 = nullptr;
    QLabel* lab2 = nullptr;
    QLabel* lab3 = nullptr;

    void setupUi(QWidget* row);
};
