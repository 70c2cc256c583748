#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsBase.h"

#include <QLine>

#include <functional>

class KelvoAnalystLua_Node;

// The segment between two nodes, and the base of most figures: a drag near
// an end moves that end, a drag on the body moves both.
class KelvoAnalystLua_AnalysisAlgorithmsLine : public KelvoAnalystLua_AnalysisAlgorithmsBase
{
public:
    // Both nodes at `at`; the first follows the drag that follows creation.
    explicit KelvoAnalystLua_AnalysisAlgorithmsLine(const QPoint& at);
    ~KelvoAnalystLua_AnalysisAlgorithmsLine() override;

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

    KelvoAnalystLua_Node* node1() const { return m_node1; }
    KelvoAnalystLua_Node* node2() const { return m_node2; }

protected:
    // The hit tests of the figures built on the segment; `elements` gives
    // the distance of p from the figure's own parts (infinity for none) and
    // is asked only when no node is hit. Segment first: the segment's test,
    // and when that is no node hit, the nearer of it and the parts, which
    // move the whole figure. Nodes first: node2 alone, node1 moving the whole
    // figure, then the nearer of the last node distance and the parts.
    bool hitSegmentFirst(const QPoint& p, double* distance, const std::function<double()>& elements);
    bool hitNodesFirst(const QPoint& p, double* distance, const std::function<double()>& elements);
    // The box and the ellipse: node2 alone, node1 alone, then anywhere in
    // the box the nodes span, bounds included, moving both.
    bool hitBox(const QPoint& p, double* distance);
    enum class EndHit { None, Node1, Node2 };
    // The start of every hit test above: clears both nodes' marks, tries
    // node2, then node1 unless it lies on node2, and marks the node within 5
    // pixels. `d` is left at the last node distance measured.
    EndHit hitEnds(const QPoint& p, double* d);
    // The vertical line at x across the chart area, as the figures draw it.
    QLine areaColumn(int x) const;
    void drawNodes(QPainter* painter);

private:
    static int sCounter;

    KelvoAnalystLua_Node* m_node1;
    KelvoAnalystLua_Node* m_node2;
};
