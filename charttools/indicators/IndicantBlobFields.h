#pragma once

#include <QColor>
#include <QVector>

class KelvoAnalystUi_ColorComboBox;
class QDataStream;
class QSpinBox;

// The fields of the indicator parameter blobs as the setting dialogs read
// and write them. Blobs are outside bytes: reading past the end gives zeros
// and invalid colours, and nothing read leaves a field out of its range.
namespace IndicantBlobFields {

// An 11-byte colour; a colour model no colour has reads as invalid.
QColor readColor(QDataStream& in);
// A double period cut toward zero to an int (NaN 0, held to the int range);
// the spin box it goes to brings it into its own range.
int readPeriod(QDataStream& in);
// A double; 0 past the end.
double readNumber(QDataStream& in);

// The layouts of one colour per editor, then one double per spin box.
void readColoursThenPeriods(QDataStream& in, const QVector<KelvoAnalystUi_ColorComboBox*>& colours,
                            const QVector<QSpinBox*>& periods);
void writeColoursThenPeriods(QDataStream& out, const QVector<KelvoAnalystUi_ColorComboBox*>& colours,
                             const QVector<QSpinBox*>& periods);

} // namespace IndicantBlobFields
