#pragma once

#include <QColor>
#include <QVector>

#include <QPoint>

// A list of points and a pen colour that scripts create and the painter
// draws; a full userdata ("displaylist.meta") freed by the garbage collector.
// Scripts cannot add points.
class KelvoAnalystLua_DisplayList
{
public:
    const QVector<QPoint>& points() const { return m_points; }
    QColor color() const { return m_color; }

private:
    QVector<QPoint> m_points;
    QColor m_color = Qt::red;
};
