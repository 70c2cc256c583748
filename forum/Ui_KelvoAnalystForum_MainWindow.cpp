/*
 * Builds the widget tree of the forum page in one pass: a stack whose index 0 holds the spinner
 * and retry controls and whose index 1 holds three panels side by side with thin lines between
 * them. Qt's parent ownership frees the widgets, so the form's pointers own nothing and go stale
 * with the page. setupUi suits one call per page, as it installs the page's layout and connects
 * slots by name.
 */
#include "Ui_KelvoAnalystForum_MainWindow.h"

#include "KelvoAnalystForum_Widget.h"
#include "QProgressIndicator.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>

namespace {

QFrame* separator(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The cap keeps the layout from giving a separator more than one pixel, so spare width goes to
    // the panels.
    line->setMaximumWidth(1);
    return line;
}

} // namespace

void Ui_KelvoAnalystForum_MainWindow::setupUi(QWidget* page)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("KelvoAnalystForum_MainWindow"));
    page->resize(813, 217);
    page->setWindowTitle(QStringLiteral("Form"));
    horizontalLayout = new QHBoxLayout(page);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(page);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // Made without a parent; the stack takes ownership in addWidget below.
    page0 = new QWidget();
    page0->setObjectName(QStringLiteral("page0"));
    gridLayout = new QGridLayout(page0);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Equal expanding spacers in columns 0 and 2 keep the spinner centred in column 1.
    gridLayout->addItem(new QSpacerItem(339, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    pi = new QProgressIndicator(page0);
    pi->setObjectName(QStringLiteral("pi"));
    pi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pi->setMaximumSize(100, 100);
    gridLayout->addWidget(pi, 0, 1);
    gridLayout->addItem(new QSpacerItem(338, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    lab_retry = new QLabel(page0);
    lab_retry->setObjectName(QStringLiteral("lab_retry"));
    lab_retry->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lab_retry->setAlignment(Qt::AlignCenter);
    lab_retry->setText(QStringLiteral("获取论坛配置文件失败,请点击\"重试\"按钮"));
    gridLayout->addWidget(lab_retry, 1, 0, 1, 3);
    btn_retry = new QPushButton(page0);
    btn_retry->setObjectName(QStringLiteral("btn_retry"));
    btn_retry->setMinimumHeight(30);
    btn_retry->setText(QStringLiteral("重试"));
    gridLayout->addWidget(btn_retry, 2, 1);
    stackedWidget->addWidget(page0);

    page1 = new QWidget();
    page1->setObjectName(QStringLiteral("page1"));
    horizontalLayout_2 = new QHBoxLayout(page1);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(1);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    w0 = new KelvoAnalystForum_Widget(KelvoAnalystForum_Widget::Boards, page1);
    w0->setObjectName(QStringLiteral("w0"));
    split0 = separator(page1, "split0");
    w1 = new KelvoAnalystForum_Widget(KelvoAnalystForum_Widget::News, page1);
    w1->setObjectName(QStringLiteral("w1"));
    split1 = separator(page1, "split1");
    w2 = new KelvoAnalystForum_Widget(KelvoAnalystForum_Widget::Boards, page1);
    w2->setObjectName(QStringLiteral("w2"));
    horizontalLayout_2->addWidget(w0);
    horizontalLayout_2->addWidget(split0);
    horizontalLayout_2->addWidget(w1);
    horizontalLayout_2->addWidget(split1);
    horizontalLayout_2->addWidget(w2);
    stackedWidget->addWidget(page1);

    horizontalLayout->addWidget(stackedWidget);
    // Index 1 is the panels' page because page0 was added first; swapping the addWidget calls
    // would change what opens.
    stackedWidget->setCurrentIndex(1);
    // This matches slots named like on_btn_retry_clicked to children by object name, so it has to
    // follow the creation and naming of the children.
    QMetaObject::connectSlotsByName(page);
}
