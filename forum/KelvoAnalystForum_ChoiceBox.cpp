#include "KelvoAnalystForum_ChoiceBox.h"

#include <QStyle>
#include <QStyleOptionButton>

KelvoAnalystForum_ChoiceBox::KelvoAnalystForum_ChoiceBox(const QString& name, QWidget* parent)
    : QCheckBox(parent)
    , mName(name)
    , mLine(name)
{
    // One line: a name's lines would stand on each other in a row's height.
    for (QChar& c : mLine) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    mLineWidth = fontMetrics().horizontalAdvance(mLine);
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    elide();
}

QSize KelvoAnalystForum_ChoiceBox::sizeHint() const
{
    // As wide as the name, up to the width its list gives.
    QSize size = QCheckBox::sizeHint();
    const int natural = size.width() - fontMetrics().horizontalAdvance(text()) + mLineWidth;
    size.setWidth(parentWidget() ? qMin(natural, parentWidget()->width()) : natural);
    return size;
}

QSize KelvoAnalystForum_ChoiceBox::minimumSizeHint() const
{
    return QSize(0, QCheckBox::minimumSizeHint().height());
}

void KelvoAnalystForum_ChoiceBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    elide();
}

void KelvoAnalystForum_ChoiceBox::elide()
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
    // Without a width yet the name stands whole, measured once laid out.
    if (room <= 0 || mLineWidth <= room)
        setText(mLine);
    else
        setText(fontMetrics().elidedText(mLine, Qt::ElideRight, room));
}
