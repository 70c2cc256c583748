#include "KelvoAnalystUi_SpecialTooltipWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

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
    move(c.x() - 16, c.y() - 17 - (label->height() - 1) - owner->height() / 2);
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
            s_openTooltip.clear();
        }
        break;
    case QEvent::ToolTip:
        if (s_openTooltip)
            s_openTooltip->deleteLater();
        s_openTooltip = new TooltipDialog(this);
        s_openTooltip->setText(toolTip());
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}
