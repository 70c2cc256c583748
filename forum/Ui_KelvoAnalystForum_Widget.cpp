/*
 * Builds one forum panel: a header strip on top and, below it, a content area that takes the
 * remaining height. The content area starts with a hidden failure line and a spacer, and its
 * layout is where further rows belong. Signals are connected by object name at the end, so the
 * names given here are part of how the panel works and not just labels.
 */
#include "Ui_KelvoAnalystForum_Widget.h"

#include "KelvoAnalystUi_ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

void Ui_KelvoAnalystForum_Widget::setupUi(QWidget* panel)
{
    // A name set by the caller beforehand is kept.
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("KelvoAnalystForum_Widget"));
    panel->resize(423, 300);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panel->setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(panel);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widget = new QWidget(panel);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumHeight(23);
    // The board names' width does not widen the panel.
    widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(9, 0, 9, 0);
    forum_title = new KelvoAnalystUi_ElidedLabel(widget);
    forum_title->setObjectName(QStringLiteral("forum_title"));
    forum_title->setText(QStringLiteral("TextLabel"));
    horizontalLayout->addWidget(forum_title);
    btn_setting = new QPushButton(widget);
    btn_setting->setObjectName(QStringLiteral("btn_setting"));
    // No caption is set here; the minimum keeps the button at least 75 pixels wide however short
    // its text is.
    btn_setting->setMinimumWidth(75);
    horizontalLayout->addWidget(btn_setting);
    // The spacer takes up spare width after the choice button, which pushes btn_more to the right
    // edge.
    horizontalLayout->addItem(new QSpacerItem(183, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btn_more = new QPushButton(widget);
    btn_more->setObjectName(QStringLiteral("btn_more"));
    btn_more->setText(QStringLiteral("更多"));
    horizontalLayout->addWidget(btn_more);
    verticalLayout->addWidget(widget);

    content = new QWidget(panel);
    content->setObjectName(QStringLiteral("content"));
    // Expanding in height against the header's Preferred gives the panel's extra height to this
    // area.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_2 = new QVBoxLayout(content);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    failed = new QWidget(content);
    failed->setObjectName(QStringLiteral("failed"));
    horizontalLayout_2 = new QHBoxLayout(failed);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(5);
    horizontalLayout_2->setContentsMargins(9, 6, 9, 6);
    lab_failed = new QLabel(failed);
    lab_failed->setObjectName(QStringLiteral("lab_failed"));
    lab_failed->setText(QStringLiteral("获取列表失败"));
    horizontalLayout_2->addWidget(lab_failed);
    btn_reload = new QPushButton(failed);
    btn_reload->setObjectName(QStringLiteral("btn_reload"));
    btn_reload->setText(QStringLiteral("重试"));
    btn_reload->setCursor(Qt::PointingHandCursor);
    horizontalLayout_2->addWidget(btn_reload);
    horizontalLayout_2->addStretch();
    // Hidden before the panel is first shown, the line takes no room until code shows it.
    failed->hide();
    verticalLayout_2->addWidget(failed);
    // The spacer holds what is above it at the top. A row has to be inserted before this last
    // item, since a plain addWidget would place it underneath the spacer.
    verticalLayout_2->addItem(new QSpacerItem(20, 268, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout->addWidget(content);

    // Renaming a child such as btn_reload also cuts it off from a slot named
    // on_btn_reload_clicked, with no compile error.
    QMetaObject::connectSlotsByName(panel);
}
