#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPoint>
#include <QString>

// What every drawn figure carries: its names, its pen and fill, a node's
// data and screen position, and its flags. The palette fills it for a new
// figure and the property dialog edits it in place; a figure hands out a
// pointer to its own record.
struct tAnalysisAlgorithmAttributes
{
    // The user's name; displayName() fills it in when it is empty.
    QString name;
    // The class's display name and type code (0-12), set by each class.
    QString typeName;
    qint32 type = 0;
    QString description;
    // Solid, width 0 (a cosmetic pen: one pixel at any scale).
    QPen pen = QPen(QBrush(Qt::red), 0, Qt::SolidLine);
    QBrush brush = QBrush(Qt::white, Qt::SolidPattern);
    // The pen's and the brush's colours when the record was made.
    QColor color = Qt::red;
    QColor fillColor = Qt::white;
    // A node's chart time (data x), price (data y) and screen position.
    qint32 time = 0;
    double price = 0.0;
    QPoint point;
    // Draw on beyond the first / second node to the edge of the chart area.
    bool extendStart = false;
    bool extendEnd = false;
    bool visible = true;
    bool selected = true;
    // The node follows the next drag.
    bool active = true;
    // True for nodes only.
    bool anchor = false;
    bool moveX = true;
    bool moveY = true;
    // The object's number within its class.
    qint32 serial = 0;

    // `name`, or, while it is empty, typeName and serial, which then stay
    // in `name`.
    QString displayName()
    {
        if (name.isEmpty())
            name = typeName + QString::number(serial);
        return name;
    }
};
