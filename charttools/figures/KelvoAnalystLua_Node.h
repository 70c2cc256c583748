#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsBase.h"

// An anchor point of a figure: a screen point with its chart time and price,
// drawn as a 5 x 5 square.
class KelvoAnalystLua_Node : public KelvoAnalystLua_AnalysisAlgorithmsBase
{
public:
    explicit KelvoAnalystLua_Node(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void screenToData() override;
    void dataToScreen() override;
    void moveBy(const QPoint& delta) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

    // Within 5 pixels of each other.
    static bool nodesCoincide(KelvoAnalystLua_Node* a, KelvoAnalystLua_Node* b);

private:
    static int sCounter;
};
