#pragma once

#include <QWidget>

// The drawing-tool palette: twelve flat tool buttons in a grid of four
// columns, each named after its tool in capitals ("SEGMENT", "LINE", ...)
// with the tool's name as tool tip. Scripts make it through "aa.meta".
class KelvoAnalystLua_AnalysisAlgorithm : public QWidget
{
    Q_OBJECT

public:
    explicit KelvoAnalystLua_AnalysisAlgorithm(QWidget* parent = nullptr);
};
