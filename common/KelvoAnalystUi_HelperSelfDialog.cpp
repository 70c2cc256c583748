/*
 * Draws a custom frame on a dialog through an event filter and adds a close button and a drag
 * helper as children of the dialog. The constructor sets all this up; afterwards a Paint event
 * leads to paintFrame() and a Resize event moves the button. The head pixmap's height ties the
 * parts together: it bounds the drag area, the painted band and the start of the body.
 */
#include "KelvoAnalystUi_HelperSelfDialog.h"

#include "KelvoAnalystUi_HelperMover.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QWidget>

KelvoAnalystUi_HelperSelfDialog::KelvoAnalystUi_HelperSelfDialog(QWidget* dialog)
    : QObject(dialog)
    , m_closeButton(new QPushButton(dialog))
    , m_headPixmap(QStringLiteral(":/res/head_bg.png"))
    , m_titlePixmap(QStringLiteral(":/selfconf/title.png"))
{
    dialog->installEventFilter(this);

    m_closeButton->setFixedSize(QPixmap(QStringLiteral(":/res/sd_close_n.png")).size());
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setFlat(true);
    m_closeButton->setObjectName(QStringLiteral("mCloseBtn"));
    m_closeButton->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/res/sd_close_n.png);}"
                       "QPushButton:pressed{border-image: url(:/res/sd_close_p.png);}"
                       "QPushButton:hover:!pressed{border-image: url(:/res/sd_close_h.png);}"));
    connect(m_closeButton, &QPushButton::clicked, dialog, &QWidget::close);

    // The head image's height is the drag height. If the image did not load, the height is 0,
    // which the mover takes as the whole window.
    new KelvoAnalystUi_HelperMover(dialog, m_headPixmap.height());
    // This replaces all window flags, so a caller that wants others must set them after creating
    // the helper.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

bool KelvoAnalystUi_HelperSelfDialog::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* dialog = qobject_cast<QWidget*>(watched);
    if (!dialog || watched != parent())
        return QObject::eventFilter(watched, event);

    // The filter returns false, so the dialog still gets the event and paints on top of the frame.
    if (event->type() == QEvent::Paint)
        paintFrame(dialog);
    else if (event->type() == QEvent::Resize)
        m_closeButton->move(static_cast<QResizeEvent*>(event)->size().width() - m_closeButton->width(), 0);
    return false;
}

void KelvoAnalystUi_HelperSelfDialog::paintFrame(QWidget* dialog) const
{
    const int width = dialog->width();
    const int height = dialog->height();
    const int head = m_headPixmap.height();

    QPainter painter(dialog);
    painter.drawPixmap(QRect(0, 0, width, head), m_headPixmap);
    painter.drawPixmap(0, 1, m_titlePixmap);
    // The gradient spans the whole dialog, so the body starts a little below white.
    QLinearGradient body(0, 0, 0, height);
    // With a head of 30 in a height of 300, the body starts a tenth of the way down the gradient,
    // at a grey of about 250.
    body.setColorAt(0, Qt::white);
    body.setColorAt(1, QColor(202, 202, 202));
    painter.fillRect(QRect(0, head, width, height - head), body);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the given size, so 1 is taken off to keep the
    // right and bottom edges inside the dialog.
    painter.drawRect(0, 0, width - 1, height - 1);
}
