/*
 * Builds a channel's list: a title button above a scroll area that holds the rows. Only the "更多"
 * button and the spacer are in the list at first; message rows have to be inserted before them to
 * appear above. The last call connects the buttons to the widget's slots by name.
 */
#include "Ui_KelvoMessageWidget.h"

#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_KelvoMessageWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("KelvoMessageWidget"));
    widget->resize(400, 300);
    widget->setWindowTitle(QStringLiteral("Form"));

    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    mtitle = new QPushButton(widget);
    // This name and "btn_new" are halves of the slot names on_mtitle_clicked and
    // on_btn_new_clicked in KelvoMessageWidget. Renaming one side still compiles but loses the
    // connection.
    mtitle->setObjectName(QStringLiteral("mtitle"));
    mtitle->setMinimumHeight(35);
    mtitle->setFocusPolicy(Qt::NoFocus);
    mtitle->setText(QStringLiteral("PushButton"));
    verticalLayout->addWidget(mtitle);

    scrollArea = new QScrollArea(widget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    content = new QWidget();
    content->setObjectName(QStringLiteral("content"));
    content->setGeometry(QRect(0, 0, 397, 262));
    verticalLayout_2 = new QVBoxLayout(content);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(1);
    // The 322-pixel rows and the 13-pixel scroll bar fill the 340-pixel column.
    verticalLayout_2->setContentsMargins(4, 4, 1, 4);
    btn_new = new QPushButton(content);
    btn_new->setObjectName(QStringLiteral("btn_new"));
    btn_new->setMinimumHeight(30);
    btn_new->setFocusPolicy(Qt::NoFocus);
    btn_new->setText(QStringLiteral("更多"));
    verticalLayout_2->addWidget(btn_new);
    // Takes up the spare height, so a short list stays packed at the top instead of spreading out.
    spacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_2->addItem(spacer);
    scrollArea->setWidget(content);
    verticalLayout->addWidget(scrollArea);

    QMetaObject::connectSlotsByName(widget);
}
