/*
 * Moves colours and periods between a parameter blob and the editors of a dialog. The blob has no
 * field markers, so reader and writer must keep the same order and the same field widths.
 */
#include "IndicantBlobFields.h"

#include "KelvoAnalystUi_ColorComboBox.h"
#include "LuaStack.h"

#include <QDataStream>
#include <QSpinBox>

namespace IndicantBlobFields {

// All 11 bytes, one for the model and five times two, are consumed before the model is judged, so
// an unknown model does not shift the fields after it.
QColor readColor(QDataStream& in)
{
    qint8 model = 0;
    quint16 components[5] = {};
    in >> model;
    for (quint16& component : components)
        in >> component;
    // Only the colour models QColor knows go through its own reader.
    if (in.status() != QDataStream::Ok || model < QColor::Invalid || model > QColor::ExtendedRgb)
        return QColor();
    QByteArray bytes;
    QDataStream copy(&bytes, QIODevice::WriteOnly);
    // Both streams take the caller's version, so the copy is encoded as the original was.
    copy.setVersion(in.version());
    copy << model;
    for (quint16 component : components)
        copy << component;
    QDataStream back(bytes);
    back.setVersion(in.version());
    QColor colour;
    back >> colour;
    return colour;
}

int readPeriod(QDataStream& in)
{
    return LuaStack::truncated(readNumber(in));
}

double readNumber(QDataStream& in)
{
    double value = 0;
    in >> value;
    // A failed status stays on the stream, so later fields fall back too.
    return in.status() == QDataStream::Ok ? value : 0.0;
}

void readColoursThenPeriods(QDataStream& in, const QVector<KelvoAnalystUi_ColorComboBox*>& colours,
                            const QVector<QSpinBox*>& periods)
{
    // Colours come first in the blob but the periods are set first, so everything is read before
    // any editor changes.
    QVector<QColor> readColours;
    for (int i = 0; i < colours.size(); ++i)
        readColours << readColor(in);
    QVector<int> readPeriods;
    for (int i = 0; i < periods.size(); ++i)
        readPeriods << readPeriod(in);
    for (int i = 0; i < periods.size(); ++i)
        periods.at(i)->setValue(readPeriods.at(i));
    for (int i = 0; i < colours.size(); ++i)
        colours.at(i)->setColor(readColours.at(i));
}

void writeColoursThenPeriods(QDataStream& out, const QVector<KelvoAnalystUi_ColorComboBox*>& colours,
                             const QVector<QSpinBox*>& periods)
{
    for (const KelvoAnalystUi_ColorComboBox* colour : colours)
        out << colour->color();
    // Written as a double because readPeriod takes eight bytes; an int would write four.
    for (const QSpinBox* period : periods)
        out << double(period->value());
}

} // namespace IndicantBlobFields
