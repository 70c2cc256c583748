// Writes the pinyin initials table (PinyinMap) from the Unihan readings:
//   KelvoPinyinTable <Unihan_Readings.txt.bz2> <pinyin.map>
// For U+4E00 to U+9FA5 the table holds the first letter of every reading
// that the four Mandarin fields give, without tone marks and in lower case;
// U+3007 (ling) has no reading there and is added by hand.
#include "PinyinMap.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <bzlib.h>
#include <cstdio>

namespace {

const quint16 kFirst = 0x4E00;
const quint16 kLast = 0x9FA5;
const quint16 kZeroSign = 0x3007;

bool unpack(const char* path, QByteArray& text)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    int error = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
    char buffer[65536];
    while (error == BZ_OK) {
        const int got = BZ2_bzRead(&error, bz, buffer, sizeof buffer);
        if (error == BZ_OK || error == BZ_STREAM_END)
            text.append(buffer, got);
    }
    const bool ok = error == BZ_STREAM_END;
    BZ2_bzReadClose(&error, bz);
    std::fclose(file);
    return ok;
}

// The fields whose values are readings, each "location:reading,reading" or
// a bare reading, space-separated.
bool isReadingField(const QString& field)
{
    return field == QLatin1String("kMandarin") || field == QLatin1String("kHanyuPinyin")
        || field == QLatin1String("kXHC1983") || field == QLatin1String("kTGHZ2013");
}

void addReadings(const QString& value, QSet<QChar>& letters)
{
    for (const QString& token : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString readings = token.mid(token.lastIndexOf(QLatin1Char(':')) + 1);
        for (const QString& reading : readings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The decomposition puts the bare letter first, its tone mark after.
            const QString bare = reading.normalized(QString::NormalizationForm_D).toLower();
            const QChar letter = bare.at(0);
            if (letter >= QLatin1Char('a') && letter <= QLatin1Char('z'))
                letters.insert(letter);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Unihan_Readings.txt.bz2> <pinyin.map>\n", argv[0]);
        return 2;
    }
    QByteArray text;
    if (!unpack(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    PinyinMap map;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("U+"))
            continue;
        const QStringList fields = QString::fromUtf8(line).trimmed().split(QLatin1Char('\t'));
        if (fields.size() != 3 || !isReadingField(fields.at(1)))
            continue;
        bool ok = false;
        const uint code = fields.at(0).mid(2).toUInt(&ok, 16);
        if (!ok || code < kFirst || code > kLast)
            continue;
        addReadings(fields.at(2), map[quint16(code)]);
    }
    for (auto it = map.begin(); it != map.end();) {
        if (it->isEmpty())
            it = map.erase(it);
        else
            ++it;
    }
    map[kZeroSign] = {QLatin1Char('l')};

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || !PinyinMapFile::write(&out, map) || !out.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
