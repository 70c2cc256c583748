#pragma once

class QDialog;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

// The form of the choice dialog: a list page for boards, a tree page for
// news categories, a line (hidden) saying that not every one is offered,
// "确定" and "取消".
class Ui_KelvoAnalystForum_SettingDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* p_forumsetting = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QListWidget* listWidget = nullptr;
    QWidget* p_newssetting = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QTreeWidget* treeWidget = nullptr;
    QLabel* lab_cut = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* btn_cancel = nullptr;

    void setupUi(QDialog* dialog);
};
