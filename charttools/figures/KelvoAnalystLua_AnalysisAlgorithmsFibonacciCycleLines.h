#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

#include <QList>

// Fibonacci time cycles: vertical lines at node1's x plus 0, 1, 2, 3, 5,
// 8, ... times the segment's width, each labelled with its number.
class KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

    const QList<int>& numbers() const { return m_numbers; }

private:
    double partsDistance(const QPoint& p) const;
    // The numbers of the last drawing, which hit tests read.
    QList<int> m_numbers;
    static int sCounter;
};
