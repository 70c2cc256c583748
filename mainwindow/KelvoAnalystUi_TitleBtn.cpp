/*
 * Paints the push button as usual and then draws one of two images over it, choosing by where the
 * cursor is at that moment. The images are cached on the first paint, so "ico" and "icoh" have to
 * be set before then: a later change is not picked up.
 */
#include "KelvoAnalystUi_TitleBtn.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

KelvoAnalystUi_TitleBtn::KelvoAnalystUi_TitleBtn(QWidget* parent)
    : QPushButton(parent)
{
}

KelvoAnalystUi_TitleBtn::~KelvoAnalystUi_TitleBtn()
{
    delete m_normal;
    delete m_hover;
}

void KelvoAnalystUi_TitleBtn::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!m_normal) {
        // A property without a pixmap gives an empty image: caption only.
        m_normal = new QPixmap(property("ico").value<QPixmap>());
        m_hover = new QPixmap(property("icoh").value<QPixmap>());
    }
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const bool hovered = QRect(0, 0, width(), height()).contains(cursor);
    const QPixmap& image = hovered ? *m_hover : *m_normal;
    if (image.isNull())
        return;
    QPainter painter(this);
    // A 24-pixel image in a 46-pixel button starts at y = 11 - 6 = 5.
    painter.drawPixmap((width() - image.width()) / 2, (height() - image.height()) / 2 - 6, image);
}
