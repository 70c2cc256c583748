#pragma once

#include "AnalysisAlgorithmStyleBoxes.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;
struct tAnalysisAlgorithmAttributes;

// The drawing-tool palette: twelve flat tool buttons in a grid of four
// columns, each named after its tool in capitals ("SEGMENT", "LINE", ...)
// with the tool's name as tool tip, and the name, description, pen and fill
// that new figures take. Scripts make it through "aa.meta".
class KelvoAnalystLua_AnalysisAlgorithm : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystLua_AnalysisAlgorithm(QWidget* parent = nullptr);

    // Writes the palette's name, description, pen and fill into a new
    // figure's record; the rest stays as the figure's class made it.
    void applyStyle(tAnalysisAlgorithmAttributes* record) const;

    // The colour of every entry of the two colour boxes, in order.
    const QList<QColor>& colors() const { return m_styleBoxes->colors(); }

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
    std::unique_ptr<AnalysisAlgorithmStyleBoxes> m_styleBoxes;
};
