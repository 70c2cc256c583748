#pragma once

#include <QColor>
#include <QList>

class QComboBox;
struct tAnalysisAlgorithmAttributes;

// The four combo boxes in which the palette and the property dialog offer a
// figure's pen colour, line style and width and its fill colour: every named
// colour with its swatch, the pen-style and pen-width tables as lines.
class AnalysisAlgorithmStyleBoxes
{
public:
    // Fills the boxes; the colour names are translated in `context`. The
    // style and width boxes draw their lines at their present size.
    AnalysisAlgorithmStyleBoxes(QComboBox* color, QComboBox* style, QComboBox* width, QComboBox* fill,
                                const char* context);

    // The colour of every entry of the two colour boxes, in order.
    const QList<QColor>& colors() const { return m_colors; }

    // Makes the record's values current; a value no entry offers leaves its
    // box without a current entry.
    void show(const tAnalysisAlgorithmAttributes& record) const;
    // Writes the current entries into the record's pen and brush; a box
    // without a current entry leaves its value as it is.
    void write(tAnalysisAlgorithmAttributes* record) const;

private:
    QComboBox* m_color;
    QComboBox* m_style;
    QComboBox* m_width;
    QComboBox* m_fill;
    QList<QColor> m_colors;
};
