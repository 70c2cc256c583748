/*
 * Loads and saves a table of initial letters per character and matches typed text against the
 * initials of a name. loadPinyinMap fills the table through PinyinMapFile::read;
 * matchPinyinInitials has pinyinInitials expand a name into its combinations and looks for the
 * text in each.
 */
#include "PinyinMap.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>

namespace {

// No character has more initials than there are letters.
const quint32 kMaxLetters = 26;

} // namespace

bool PinyinMapFile::read(QIODevice* device, PinyinMap& map)
{
    map.clear();
    QDataStream in(device);
    // The version fixes how values are encoded, so read and write have to use the same one.
    in.setVersion(QDataStream::Qt_4_6);
    quint32 count = 0;
    in >> count;
    // Nothing is reserved from the counts: a damaged count runs into the
    // end of the stream, not out of memory.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint16 key = 0;
        quint32 letters = 0;
        in >> key >> letters;
        // The bad status stops both loops, and the check after them throws away the entries read
        // so far.
        if (letters > kMaxLetters)
            in.setStatus(QDataStream::ReadCorruptData);
        // The entry is created even with no letters; pinyinInitials treats an empty set like a
        // missing character.
        QSet<QChar>& set = map[key];
        for (quint32 j = 0; j < letters && in.status() == QDataStream::Ok; ++j) {
            quint16 letter = 0;
            in >> letter;
            set.insert(QChar(letter));
        }
    }
    if (in.status() != QDataStream::Ok) {
        map.clear();
        return false;
    }
    return true;
}

bool PinyinMapFile::write(QIODevice* device, const PinyinMap& map)
{
    QDataStream out(device);
    out.setVersion(QDataStream::Qt_4_6);
    out << quint32(map.size());
    // QMap runs upward by key, so walking back from the end gives the descending order.
    for (auto it = map.constEnd(); it != map.constBegin();) {
        --it;
        QVector<quint16> letters;
        for (QChar letter : it.value())
            letters.append(letter.unicode());
        // A QSet has no fixed order; without the sort, equal tables could give different bytes.
        std::sort(letters.begin(), letters.end());
        out << it.key() << quint32(letters.size());
        for (quint16 letter : letters)
            out << letter;
    }
    return out.status() == QDataStream::Ok;
}

void loadPinyinMap(PinyinMap& map)
{
    map.clear();
    QFile file(QStringLiteral(":/res/pinyin.map"));
    if (file.open(QIODevice::ReadOnly))
        PinyinMapFile::read(&file, map);
}

QStringList pinyinInitials(const PinyinMap& map, const QString& name)
{
    // One empty string to start with, or there would be nothing to append the first letters to.
    QStringList list{QString()};
    for (QChar c : name) {
        const auto found = map.constFind(c.unicode());
        if (found == map.constEnd() || found->isEmpty()) {
            for (QString& text : list)
                text.append(c);
            continue;
        }
        // The copy is taken before the first letter is appended in place, so further letters
        // extend the old strings. With letters {A, B} and then {C, D}, the list goes from "" to A,
        // B and then to four strings: AC, BC, AD, BD. The count multiplies with every character
        // that has several letters.
        const QStringList before = list;
        bool first = true;
        for (QChar letter : *found) {
            if (first) {
                for (QString& text : list)
                    text.append(letter);
                first = false;
                continue;
            }
            for (const QString& text : before)
                list.append(text + letter);
        }
    }
    return list;
}

bool matchPinyinInitials(const PinyinMap& map, const QString& name, const QString& text)
{
    for (const QString& initials : pinyinInitials(map, name)) {
        if (initials.indexOf(text, 0, Qt::CaseInsensitive) != -1)
            return true;
    }
    return false;
}
