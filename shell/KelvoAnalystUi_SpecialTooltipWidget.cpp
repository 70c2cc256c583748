/*
 * Answers the tool tip event with a balloon window of its own and closes it on Leave. One static
 * pointer holds the open balloon for all widgets of this class, so code that touches it first
 * checks whether the balloon belongs to this widget or has to be replaced. The balloon finds its
 * place from its Qt parent, the widget that opened it.
 */
#include "KelvoAnalystUi_SpecialTooltipWidget.h"

#include <QBitmap>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScreen>

// A QPointer, so it turns null by itself when a balloon is destroyed along with its owner.
QPointer<KelvoAnalystUi_SpecialTooltipWidget::TooltipDialog> KelvoAnalystUi_SpecialTooltipWidget::s_openTooltip;

KelvoAnalystUi_SpecialTooltipWidget::TooltipDialog::TooltipDialog(QWidget* owner)
    : QDialog(owner)
    , label(new QLabel)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setBaseSize(200, 100);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    outer->addWidget(content);

    auto* inner = new QHBoxLayout(content);
    inner->setContentsMargins(10, 6, 10, 10);
    inner->addWidget(label);
    content->setStyleSheet(
        QStringLiteral("#content{border-image: url(:/res/tooltip.png); border-width: 6px 6px 10px 18px;"
                       " padding-top: -6px; padding-right: -6px; padding-bottom: -10px; padding-left: -18px;"
                       " border-radius: 0px; font: 12px \"宋体\";}"
                       "QLabel{color: white;}"));
    label->setAlignment(Qt::AlignCenter);
    label->setFocusPolicy(Qt::NoFocus);
    show();
}

void KelvoAnalystUi_SpecialTooltipWidget::TooltipDialog::setText(const QString& text)
{
    label->setText(text);
    label->adjustSize();
    adjustSize();
    const QWidget* owner = qobject_cast<KelvoAnalystUi_SpecialTooltipWidget*>(parentWidget());
    if (!owner)
        return;
    const QPoint c = owner->mapToGlobal(owner->rect().center());
    // With the owner's centre at (500, 700), an owner 20 high and a label 16 high, the balloon
    // goes to x = 484 and y = 700 - 17 - 15 - 10 = 658.
    QPoint place(c.x() - 16, c.y() - 17 - (label->height() - 1) - owner->height() / 2);
    // Whole on the owner's screen.
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // On an area from 0 to 1919 a balloon 200 wide starts at 1720 at most. The inner qMax
        // keeps the upper bound from falling below the lower one when the balloon is wider than
        // the area; its left edge then stays visible.
        place.setX(qBound(area.left(), place.x(), qMax(area.left(), area.right() + 1 - width())));
        place.setY(qBound(area.top(), place.y(), qMax(area.top(), area.bottom() + 1 - height())));
    }
    move(place);
    // Only the balloon's own pixels: without a compositor a translucent
    // window's clear parts come out black.
    QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    // DrawChildren alone leaves the window's own background out, so the mask comes from the
    // balloon image and the text.
    render(&shape, QPoint(), QRegion(), QWidget::DrawChildren);
    setMask(QBitmap::fromImage(shape.createAlphaMask()));
}

QString KelvoAnalystUi_SpecialTooltipWidget::TooltipDialog::text() const
{
    return label->text();
}

KelvoAnalystUi_SpecialTooltipWidget::KelvoAnalystUi_SpecialTooltipWidget(QWidget* parent)
    : QWidget(parent)
{
}

void KelvoAnalystUi_SpecialTooltipWidget::setTipText(const QString& text)
{
    if (s_openTooltip && s_openTooltip->parentWidget() == this)
        s_openTooltip->setText(text);
    setToolTip(text);
}

KelvoAnalystUi_SpecialTooltipWidget::TooltipDialog* KelvoAnalystUi_SpecialTooltipWidget::openTooltip()
{
    return s_openTooltip.data();
}

bool KelvoAnalystUi_SpecialTooltipWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        if (s_openTooltip && s_openTooltip->parentWidget() == this) {
            s_openTooltip->deleteLater();
            // Deletion waits for the event loop, so the pointer is cleared here to make the
            // balloon count as closed at once.
            s_openTooltip.clear();
        }
        break;
    case QEvent::ToolTip:
        if (s_openTooltip)
            s_openTooltip->deleteLater();
        s_openTooltip = new TooltipDialog(this);
        s_openTooltip->setText(toolTip());
        // Reports the event as handled and skips QWidget's handler, which would show the standard
        // tool tip too.
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}
