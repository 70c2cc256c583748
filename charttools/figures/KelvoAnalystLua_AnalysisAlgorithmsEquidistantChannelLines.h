#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsBase.h"

#include <QLine>

class KelvoAnalystLua_Node;

// An equidistant channel: the line through node1 and node2 across the
// chart area, its parallel through node3 and the parallel mirrored to the
// other side at the same distance. Drawn inverting what lies under it.
class KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines : public KelvoAnalystLua_AnalysisAlgorithmsBase
{
public:
    // All three nodes at `at`; node1 follows the drag that follows creation.
    explicit KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines(const QPoint& at);
    ~KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines() override;

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void screenToData() override;
    void dataToScreen() override;
    void moveBy(const QPoint& delta) override;
    void draw(QPainter* painter) override;
    void toggleSelected() override;
    void setPool(KelvoAnalystLua_AnalysisAlgorithmsContext* pool) override;
    int nextSerial() override;
    int serialCount() const override;

    KelvoAnalystLua_Node* node1() const { return m_nodes[0]; }
    KelvoAnalystLua_Node* node2() const { return m_nodes[1]; }
    KelvoAnalystLua_Node* node3() const { return m_nodes[2]; }
    // As last drawn: 0 the parallel through node3, 1 the mirrored one, 2 the
    // main line; (0, 0) to (0, 0) before the first drawing.
    QLine line(int index) const { return m_lines[index]; }

private:
    static int sCounter;

    KelvoAnalystLua_Node* m_nodes[3];
    // As last drawn, which hit tests read: the parallel through node3, the
    // mirrored parallel, the main line.
    QLine m_lines[3];
};
