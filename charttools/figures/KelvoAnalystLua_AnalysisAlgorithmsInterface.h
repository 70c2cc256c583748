#pragma once

#include <QString>

class KelvoAnalystLua_AnalysisAlgorithmsContext;
class QPainter;
class QPoint;
struct tAnalysisAlgorithmAttributes;

// A figure drawn on a chart, as its pool sees it. Screen points are pixels
// of the chart widget with y pointing down.
class KelvoAnalystLua_AnalysisAlgorithmsInterface
{
public:
    virtual ~KelvoAnalystLua_AnalysisAlgorithmsInterface() = default;

    virtual int type() const = 0;
    virtual QString typeName() const = 0;
    // A new figure of the same class at `at`, in the same context; the
    // caller owns it. Null for a class that cannot be placed.
    virtual KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const = 0;
    // Writes the distance of `p` in whole pixels (figures that know their
    // geometry) and marks what the next drag moves.
    virtual bool hitTest(const QPoint& p, double* distance) = 0;
    virtual void screenToData() = 0;
    virtual void dataToScreen() = 0;
    virtual void moveBy(const QPoint& delta) = 0;
    virtual void draw(QPainter* painter) = 0;
    virtual tAnalysisAlgorithmAttributes* attributes() = 0;
    virtual bool isSelected() const = 0;
    virtual bool isNode() const = 0;
    virtual void toggleSelected() = 0;
    // The user's name, or the type name and serial, stored from then on.
    virtual QString displayName() = 0;
    // A null context is ignored.
    virtual void setPool(KelvoAnalystLua_AnalysisAlgorithmsContext* pool) = 0;
};
