#pragma once

#include <QChar>
#include <QMap>
#include <QSet>
#include <QStringList>

class QIODevice;

// The initial letters of the Mandarin readings of each Chinese character, by
// its UTF-16 code unit. The commodity chooser finds names by these initials.
using PinyinMap = QMap<quint16, QSet<QChar>>;

// The table's file, ":/res/pinyin.map": a QDataStream (version 12) of a
// quint32 entry count, then per entry the quint16 key, a quint32 letter
// count and the letters as quint16 each. Entries stand in descending key
// order and letters in ascending order, so a table is always written to the
// same bytes.
namespace PinyinMapFile {

// False, and the map left empty, when the stream is damaged or cut short or
// an entry holds more letters than the alphabet has.
bool read(QIODevice* device, PinyinMap& map);
bool write(QIODevice* device, const PinyinMap& map);

} // namespace PinyinMapFile

// Fills map from ":/res/pinyin.map"; a missing or damaged file leaves it
// empty.
void loadPinyinMap(PinyinMap& map);
// Every initials string of name: one per combination of its characters'
// letters. A code unit the table does not hold stands for itself. An empty
// name gives one empty string.
QStringList pinyinInitials(const PinyinMap& map, const QString& name);
// Whether text occurs, ignoring letter case, in an initials string of name.
bool matchPinyinInitials(const PinyinMap& map, const QString& name, const QString& text);
