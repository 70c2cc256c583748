#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsBase.h"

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
    // Hands the new figure this one's context.
    KelvoAnalystLua_AnalysisAlgorithmsInterface* placed(KelvoAnalystLua_AnalysisAlgorithmsBase* figure) const;

private:
    static int sCounter;

    KelvoAnalystLua_Node* m_node1;
    KelvoAnalystLua_Node* m_node2;
};
