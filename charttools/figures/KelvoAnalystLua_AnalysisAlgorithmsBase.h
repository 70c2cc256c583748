#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsInterface.h"
#include "tAnalysisAlgorithmAttributes.h"

#include <QRect>

// Defaults of every figure operation, the attribute record and the context,
// and the screen geometry the figures share.
class KelvoAnalystLua_AnalysisAlgorithmsBase : public KelvoAnalystLua_AnalysisAlgorithmsInterface
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsBase(const tAnalysisAlgorithmAttributes& attributes);

    int type() const override;
    QString typeName() const override;
    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void screenToData() override;
    void dataToScreen() override;
    void moveBy(const QPoint& delta) override;
    void draw(QPainter* painter) override;
    tAnalysisAlgorithmAttributes* attributes() override;
    bool isSelected() const override;
    bool isNode() const override;
    void toggleSelected() override;
    QString displayName() override;
    void setPool(KelvoAnalystLua_AnalysisAlgorithmsContext* pool) override;

    // Stores the class counter in the record's serial, advances the counter
    // and returns its new value.
    virtual int nextSerial() = 0;
    virtual int serialCount() const = 0;

    // The context's chart area; QRect() without one.
    QRect areaRect() const;
    // The context's bar step; 0 without one.
    double space() const;

    // Whole pixels between two points (64-bit, truncated).
    static double distance(const QPoint& a, const QPoint& b);
    static double distanceToSegment(const QPoint& a, const QPoint& b, const QPoint& p);
    // Where the line through a and b leaves the chart area: outA beyond a,
    // outB beyond b. Always true.
    bool borderPoints(const QPoint& a, const QPoint& b, QPoint* outA, QPoint* outB) const;
    // Degrees counter-clockwise (y turned up) of b seen from a, in (-90, 270].
    static void angleOf(const QPoint& a, const QPoint& b, double* degrees);
    // Every floating-point value becomes a screen coordinate here: truncated
    // toward zero and held to +-2^24 pixels; false, with `out` unchanged,
    // for NaN or infinity.
    static bool toPixel(double value, int* out);

protected:
    KelvoAnalystLua_AnalysisAlgorithmsContext* pool() const { return m_pool; }
    // Hands the new figure this one's context.
    KelvoAnalystLua_AnalysisAlgorithmsInterface* placed(KelvoAnalystLua_AnalysisAlgorithmsBase* figure) const;
    // nextSerial() of a class with the counter `counter`.
    int takeSerial(int* counter);

    tAnalysisAlgorithmAttributes m_attributes;

private:
    Q_DISABLE_COPY(KelvoAnalystLua_AnalysisAlgorithmsBase)

    KelvoAnalystLua_AnalysisAlgorithmsContext* m_pool = nullptr;
};
