#pragma once

class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

// The channel list's form: the title button "mtitle" over the scroll area
// "scrollArea", whose "content" stacks the rows, "btn_new" and a spacer.
class Ui_KelvoMessageWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* mtitle = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QPushButton* btn_new = nullptr;
    QSpacerItem* spacer = nullptr;

    void setupUi(QWidget* widget);
};
