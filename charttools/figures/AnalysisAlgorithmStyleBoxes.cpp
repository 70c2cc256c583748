/*
 * Fills four combo boxes and carries values between them and a figure's record by entry index. The
 * constructor adds entries in the order of the colour list and of the style and width tables, so
 * entry i of a box is element i of its list. show() turns a value into an index, write() turns the
 * index back into a value. Sorting a box or inserting entries elsewhere would break that match.
 */
#include "AnalysisAlgorithmStyleBoxes.h"

#include "AnalysisAlgorithmPens.h"
#include "tAnalysisAlgorithmAttributes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace {

// A line across an image of the box's size, drawn with `pen`.
QIcon penIcon(const QSize& size, const QPen& pen)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(pen);
    const int middle = size.height() / 2;
    painter.drawLine(0, middle, size.width(), middle);
    // Painting ends before the image is converted, so no painter is active on it by then.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// Null for an index outside the table, which includes the -1 of a box without a current entry.
template <typename T>
const T* entryAt(const QVector<T>& table, int index)
{
    return index >= 0 && index < table.size() ? &table.at(index) : nullptr;
}

const QColor* entryAt(const QList<QColor>& list, int index)
{
    return index >= 0 && index < list.size() ? &list.at(index) : nullptr;
}

} // namespace

AnalysisAlgorithmStyleBoxes::AnalysisAlgorithmStyleBoxes(QComboBox* color, QComboBox* style, QComboBox* width,
                                                         QComboBox* fill, const char* context)
    : m_color(color)
    , m_style(style)
    , m_width(width)
    , m_fill(fill)
{
    const QStringList names = QColor::colorNames();
    for (const QString& name : names) {
        // Appended once per name, in step with the addItem() calls below, so one list serves both
        // colour boxes.
        const QColor colour(name);
        m_colors.append(colour);
        QImage swatch(12, 12, QImage::Format_RGB32);
        swatch.fill(colour);
        const QIcon icon(QPixmap::fromImage(swatch));
        const QString text = QCoreApplication::translate(context, name.toLatin1().constData());
        m_color->addItem(icon, text);
        m_fill->addItem(icon, text);
    }

    // Read before any entry is added; the icons are drawn at exactly this size.
    const QSize styleSize = m_style->size();
    for (Qt::PenStyle penStyle : AnalysisAlgorithmPens::styles())
        m_style->addItem(penIcon(styleSize, QPen(penStyle)), QString());
    m_style->setIconSize(styleSize);
    m_style->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    const QSize widthSize = m_width->size();
    for (int penWidth : AnalysisAlgorithmPens::widths()) {
        QPen pen;
        pen.setWidth(penWidth);
        m_width->addItem(penIcon(widthSize, pen), QString());
    }
    m_width->setIconSize(widthSize);
    m_width->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void AnalysisAlgorithmStyleBoxes::show(const tAnalysisAlgorithmAttributes& record) const
{
    // indexOf() gives -1 for an unlisted value, which clears the box. Where two names share a
    // colour, as aqua and cyan do, the first one is shown.
    m_color->setCurrentIndex(m_colors.indexOf(record.pen.color()));
    m_style->setCurrentIndex(AnalysisAlgorithmPens::styles().indexOf(record.pen.style()));
    m_width->setCurrentIndex(AnalysisAlgorithmPens::widths().indexOf(record.pen.width()));
    m_fill->setCurrentIndex(m_colors.indexOf(record.brush.color()));
}

void AnalysisAlgorithmStyleBoxes::write(tAnalysisAlgorithmAttributes* record) const
{
    if (const QColor* colour = entryAt(m_colors, m_color->currentIndex()))
        record->pen.setColor(*colour);
    if (const Qt::PenStyle* penStyle = entryAt(AnalysisAlgorithmPens::styles(), m_style->currentIndex()))
        record->pen.setStyle(*penStyle);
    if (const int* penWidth = entryAt(AnalysisAlgorithmPens::widths(), m_width->currentIndex()))
        record->pen.setWidth(*penWidth);
    if (const QColor* colour = entryAt(m_colors, m_fill->currentIndex()))
        record->brush.setColor(*colour);
}
