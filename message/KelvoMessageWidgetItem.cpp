/*
 * Draws one message row and passes its click on. Construction puts the row in its channel's button
 * group, so the checked state it paints is the one the group manages. A click asks the channel's
 * getter for the item by id, then shows the held item in the form. The hover handlers only keep a
 * flag and ask for a repaint; paintEvent picks the colour from it.
 */
#include "KelvoMessageWidgetItem.h"

#include "ItemGetter.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageWidget.h"

#include <QButtonGroup>
#include <QPainter>

KelvoMessageWidgetItem::KelvoMessageWidgetItem(const QSharedPointer<KelvoMessageItemData>& item,
                                               KelvoMessageWidget* channel)
    : QPushButton(channel)
    , m_channel(channel)
    , m_item(item)
{
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    channel->buttonGroup()->addButton(this);
    connect(this, &QPushButton::clicked, this, &KelvoMessageWidgetItem::slot_Clicked);
    setFixedSize(322, 32);
    setFont(QFont(QStringLiteral("宋体"), 11));
}

QString KelvoMessageWidgetItem::paintedTitle(const QString& title)
{
    // A title of 15 characters is drawn whole; one of 16 keeps 12 plus the three dots, so the
    // result never exceeds 15.
    if (title.size() <= 15)
        return title;
    QString kept = title.left(12);
    // Not the first half of a pair without its second.
    if (kept.at(11).isHighSurrogate() && title.at(12).isLowSurrogate())
        kept.chop(1);
    return kept + QStringLiteral("...");
}

QString KelvoMessageWidgetItem::timeText(const QDateTime& dt, const QDateTime& now)
{
    // daysTo compares calendar dates, not spans of 24 hours: from 23:59 to 00:01 the next day is
    // 1. A future date gives a negative count and is drawn as month and day.
    const qint64 days = dt.daysTo(now);
    if (days == 0)
        return dt.toString(QStringLiteral("hh:mm:ss"));
    if (days == 1)
        return QStringLiteral("昨天");
    return dt.toString(QStringLiteral("MM月dd日"));
}

void KelvoMessageWidgetItem::slot_Clicked()
{
    if (!m_item)
        return;
    m_channel->getter()->fetchItem(m_item->id);
    if (KelvoMessageForm* form = m_channel->form())
        form->updateContent(m_item);
}

void KelvoMessageWidgetItem::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void KelvoMessageWidgetItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void KelvoMessageWidgetItem::paintEvent(QPaintEvent*)
{
    // Checked wins over hovered.
    const QColor colour = isChecked() ? QColor(242, 125, 32) : (m_hovered ? QColor(255, 255, 255) : QColor(206, 206, 206));
    if (!m_item)
        return;
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The lowest 10 pixels are the gap to the next row.
    const QRect text(18, 0, w - 18, h - 10);
    // At the fixed height of 32, k is 10 and the marker covers y 7 to 12, about the middle of the
    // 22-pixel text area.
    const int k = (h - 11) / 2;
    painter.fillRect(QRect(0, k - 3, 6, 6), colour);
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, paintedTitle(m_item->title));
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, timeText(m_item->dt, QDateTime::currentDateTime()));
}
