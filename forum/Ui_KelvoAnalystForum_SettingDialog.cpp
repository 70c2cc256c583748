/*
 * Builds the choice dialog from top to bottom: a heading, a stack with a list page and a tree
 * page, a hidden line of text and the button row. The two pages share one dialog, and the stack's
 * index decides which of them is seen. Filling them and reading the choice back is left to the
 * code that holds the form, while the buttons already end the dialog by themselves.
 */
#include "Ui_KelvoAnalystForum_SettingDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

void Ui_KelvoAnalystForum_SettingDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("KelvoAnalystForum_SettingDialog"));
    dialog->resize(313, 307);
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(1);
    const QMargins margins = verticalLayout->contentsMargins();
    // Room for the title bar the program's frame draws.
    verticalLayout->setContentsMargins(margins.left(), 35, margins.right(), margins.bottom());

    label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("label"));
    QFont font(QStringLiteral("Aharoni"), 12);
    // 75 is QFont::Bold on Qt 5's weight scale, which runs from 0 to 99.
    font.setWeight(75);
    label->setFont(font);
    label->setText(QStringLiteral("选择板块"));
    verticalLayout->addWidget(label);

    stackedWidget = new QStackedWidget(dialog);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // The list page becomes index 0 and the tree page index 1, by the order in which they are
    // added to the stack.
    p_forumsetting = new QWidget();
    p_forumsetting->setObjectName(QStringLiteral("p_forumsetting"));
    verticalLayout_2 = new QVBoxLayout(p_forumsetting);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    listWidget = new QListWidget(p_forumsetting);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    verticalLayout_2->addWidget(listWidget);
    stackedWidget->addWidget(p_forumsetting);
    p_newssetting = new QWidget();
    p_newssetting->setObjectName(QStringLiteral("p_newssetting"));
    verticalLayout_3 = new QVBoxLayout(p_newssetting);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    treeWidget = new QTreeWidget(p_newssetting);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setColumnCount(1);
    treeWidget->headerItem()->setText(0, QStringLiteral("1"));
    treeWidget->setHeaderHidden(true);
    // Scrolling by pixel lets the view stop partway through an item instead of jumping a whole
    // row.
    treeWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalLayout_3->addWidget(treeWidget);
    stackedWidget->addWidget(p_newssetting);
    verticalLayout->addWidget(stackedWidget);
    lab_cut = new QLabel(dialog);
    lab_cut->setObjectName(QStringLiteral("lab_cut"));
    // Wrapping lets a long text grow in height rather than ask for more width; while hidden, the
    // label takes no room in the layout.
    lab_cut->setWordWrap(true);
    lab_cut->hide();
    verticalLayout->addWidget(lab_cut);

    // Made without a parent because addLayout below puts it under the dialog's layout; the buttons
    // themselves are children of the dialog.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btn_ok = new QPushButton(dialog);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setText(QStringLiteral("确定"));
    horizontalLayout->addWidget(btn_ok);
    btn_cancel = new QPushButton(dialog);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setText(QStringLiteral("取消"));
    horizontalLayout->addWidget(btn_cancel);
    verticalLayout->addLayout(horizontalLayout);

    // Connected directly, so these two need no slots matched by name; the dialog's result is
    // Accepted or Rejected accordingly.
    QObject::connect(btn_ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(btn_cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The tree page is current at the start, so code that wants the list page has to set index 0
    // itself.
    stackedWidget->setCurrentIndex(1);
}
