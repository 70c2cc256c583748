/*
 * Each table is built on its first call and returned by reference; reordering one changes what a
 * combo box index means.
 */
#include "AnalysisAlgorithmPens.h"

namespace AnalysisAlgorithmPens {

const QVector<Qt::PenStyle>& styles()
{
    static const QVector<Qt::PenStyle> table = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                Qt::DashDotDotLine};
    return table;
}

const QVector<int>& widths()
{
    static const QVector<int> table = {0, 1, 2, 3, 4, 5};
    return table;
}

} // namespace AnalysisAlgorithmPens
