#include "KelvoMessageNotice.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

void KelvoMessageNotice::setupUi(QWidget* notice, Form* form, bool withContent)
{
    notice->setObjectName(QStringLiteral("KelvoMessageNotifyRightBottomWidget"));
    notice->setWindowTitle(QStringLiteral("Form"));
    notice->resize(250, withContent ? 153 : 162);
    notice->setMaximumWidth(250);
    notice->setStyleSheet(QStringLiteral(
        "#title{font: bold 16px \"黑体\"; color: #bd0d0d;}"
        "#content{font: 13px \"宋体\"; color: #010101;}"
        "#btn_view{background-image: url(:/res/view.png); background-repeat: no-repeat; font: 14px \"宋体\";"
        " color: black; padding-left: 18px; padding-right: 8px; border: none;}"
        "#btn_view:hover{color: rgb(61,124,238);}"));
    form->verticalLayout = new QVBoxLayout(notice);
    form->verticalLayout->setSpacing(1);
    const QMargins margins = form->verticalLayout->contentsMargins();
    form->verticalLayout->setContentsMargins(margins.left(), 40, margins.right(), 6);

    form->title = new QLabel(notice);
    form->title->setObjectName(QStringLiteral("title"));
    form->title->setAlignment(Qt::AlignCenter);
    form->title->setWordWrap(true);
    form->title->setText(QStringLiteral("TextLabel"));
    if (!withContent)
        form->title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    form->verticalLayout->addWidget(form->title);

    if (withContent) {
        form->content = new QTextEdit(notice);
        form->content->setObjectName(QStringLiteral("content"));
        form->content->setMaximumWidth(232);
        form->content->setFrameShape(QFrame::NoFrame);
        form->content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        form->content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        form->content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        form->verticalLayout->addWidget(form->content);
    }

    form->line = new QFrame(notice);
    form->line->setObjectName(QStringLiteral("line"));
    form->line->setFrameShape(QFrame::HLine);
    form->line->setFrameShadow(QFrame::Sunken);
    form->verticalLayout->addWidget(form->line);

    auto* row = new QHBoxLayout();
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form->btn_view = new QPushButton(notice);
    form->btn_view->setObjectName(QStringLiteral("btn_view"));
    form->btn_view->setFlat(true);
    form->btn_view->setFocusPolicy(Qt::NoFocus);
    form->btn_view->setMinimumHeight(23);
    form->btn_view->setText(QStringLiteral("查看"));
    row->addWidget(form->btn_view);
    form->verticalLayout->addLayout(row);
}

Qt::WindowFlags KelvoMessageNotice::windowFlags()
{
    return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

void KelvoMessageNotice::setUpWindow(QWidget* notice)
{
    notice->setAttribute(Qt::WA_DeleteOnClose);
    new KelvoAnalystUi_HelperSelfDialog(notice);
    // In place of the dialog flags the frame set.
    notice->setWindowFlags(windowFlags());
    notice->setAttribute(Qt::WA_TranslucentBackground);
}

int KelvoMessageNotice::heightForTitle(int titleLength)
{
    return qMax(150, 78 + 18 * (titleLength / 14));
}

QRect KelvoMessageNotice::slideStart(const QSize& available, const QSize& notice)
{
    return QRect(QPoint(available.width() - 10 - notice.width(), available.height()), notice);
}

QRect KelvoMessageNotice::slideEnd(const QSize& available, const QSize& notice)
{
    return QRect(QPoint(available.width() - 10 - notice.width(), available.height() - 10 - notice.height()), notice);
}

void KelvoMessageNotice::slideIn(QWidget* notice)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize();
    auto* animation = new QPropertyAnimation(notice, "geometry", notice);
    animation->setDuration(kSlideMs);
    animation->setStartValue(slideStart(available, notice->size()));
    animation->setEndValue(slideEnd(available, notice->size()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
