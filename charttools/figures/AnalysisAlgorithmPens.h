#pragma once

#include <QVector>

#include <Qt>

// The pen styles and widths a figure can take, by the index of the palette's
// and the property dialog's combo boxes.
namespace AnalysisAlgorithmPens {

// Solid, dash, dot, dash-dot, dash-dot-dot.
const QVector<Qt::PenStyle>& styles();
// 0 (one pixel at any scale) to 5.
const QVector<int>& widths();

} // namespace AnalysisAlgorithmPens
