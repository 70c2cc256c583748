/*
 * Finds the quote page and its text rows in a picture by counting pixels of known colours. The
 * page's area comes from the lines and columns rich in the background colour. Within an area,
 * lines with white pixels are joined into rows, and each row is then scanned across for columns.
 * The table check, the description and the cut-out picture all rest on those rows.
 */
#include "KelvoTest_QuotePicture.h"

#include <QStringList>
#include <QVector>

#include <algorithm>
#include <functional>

namespace {

// Lines of text closer than this are one row: strokes of a glyph can leave a
// blank line or two, rows of the page are many lines apart.
constexpr int kRowJoin = 3;

// An inclusive range; the defaults make it empty, with length -1 - 0 + 1 = 0.
struct Span
{
    int first = 0;
    int last = -1;
    int length() const { return last - first + 1; }
};

// The longest run of indices in [from, to] for which `holds` is true.
Span longestRun(int from, int to, const std::function<bool(int)>& holds)
{
    Span best;
    Span current;
    for (int i = from; i <= to; ++i) {
        if (!holds(i)) {
            current = Span();
            continue;
        }
        if (current.length() == 0)
            current.first = i;
        current.last = i;
        // Only a strictly longer run replaces the best, so the first of equal runs wins.
        if (current.length() > best.length())
            best = current;
    }
    return best;
}

} // namespace

// RGB32 gives one 32-bit value per pixel with alpha 0xff, which the scan lines' comparison with
// kBackground needs.
KelvoTest_QuotePicture::KelvoTest_QuotePicture(const QImage& image)
    : m_image(image.convertToFormat(QImage::Format_RGB32))
{
}

QRect KelvoTest_QuotePicture::pageArea() const
{
    // Lines, then columns within them, holding at least half as much of the
    // background as the fullest one: text on the page leaves its lines well
    // above that, the window around it well below.
    QVector<int> perLine(m_image.height(), 0);
    for (int y = 0; y < m_image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        for (int x = 0; x < m_image.width(); ++x)
            perLine[y] += line[x] == kBackground;
    }
    const int fullestLine = perLine.isEmpty() ? 0 : *std::max_element(perLine.cbegin(), perLine.cend());
    // If the fullest line holds 400 background pixels, lines with 200 or more belong. Without the
    // test for zero, a picture with no background at all would pass as a page.
    const Span lines = longestRun(0, m_image.height() - 1,
                                  [&](int y) { return fullestLine > 0 && perLine.at(y) * 2 >= fullestLine; });
    if (lines.length() == 0)
        return QRect();
    // Counted within the found lines only, so the window above and below the page has no say in
    // its columns.
    QVector<int> perColumn(m_image.width(), 0);
    for (int y = lines.first; y <= lines.last; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        for (int x = 0; x < m_image.width(); ++x)
            perColumn[x] += line[x] == kBackground;
    }
    // Each found line holds at least one background pixel, so there are columns here and the
    // maximum is above zero.
    const int fullestColumn = *std::max_element(perColumn.cbegin(), perColumn.cend());
    const Span columns
        = longestRun(0, m_image.width() - 1, [&](int x) { return perColumn.at(x) * 2 >= fullestColumn; });
    return QRect(QPoint(columns.first, lines.first), QPoint(columns.last, lines.last));
}

bool KelvoTest_QuotePicture::isWhite(int x, int y) const
{
    const QRgb pixel = m_image.pixel(x, y);
    // Yellow fails on its blue part and darker grays on all three, which leaves the white rows.
    return qRed(pixel) >= 200 && qGreen(pixel) >= 200 && qBlue(pixel) >= 200;
}

QList<KelvoTest_QuotePicture::Row> KelvoTest_QuotePicture::rows(const QRect& area) const
{
    const QRect inside = area.intersected(m_image.rect());
    QList<Row> rows;
    // Starts beyond the limit, as if blank lines came before the area.
    int blank = kRowJoin + 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int left = -1;
        int right = -1;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!isWhite(x, y))
                continue;
            if (left < 0)
                left = x;
            right = x;
        }
        if (left < 0) {
            ++blank;
            continue;
        }
        const QRect line(QPoint(left, y), QPoint(right, y));
        if (blank > kRowJoin || rows.isEmpty())
            rows << Row{line, 0};
        else
            rows.last().box |= line;
        blank = 0;
    }
    for (Row& row : rows) {
        // Starting above the limit makes the first inked column of pixels count as a column of
        // text. After text ending at x 20, text at 33 follows 12 blanks and belongs to the same
        // column; at 34 it follows 13 and starts a new one.
        int gap = kColumnGap + 1;
        for (int x = row.box.left(); x <= row.box.right(); ++x) {
            bool ink = false;
            // One white pixel anywhere in the row's height is enough.
            for (int y = row.box.top(); y <= row.box.bottom() && !ink; ++y)
                ink = isWhite(x, y);
            if (!ink) {
                ++gap;
                continue;
            }
            if (gap > kColumnGap)
                ++row.columns;
            gap = 0;
        }
    }
    return rows;
}

bool KelvoTest_QuotePicture::isTableOf(const QList<Row>& rows, int count)
{
    // With a count of 0, an empty list is a table.
    if (rows.size() != count)
        return false;
    for (const Row& row : rows) {
        if (row.columns < 3)
            return false;
    }
    return true;
}

QString KelvoTest_QuotePicture::describe(const QList<Row>& rows)
{
    QStringList parts;
    for (const Row& row : rows)
        parts << QStringLiteral("y %1..%2: %3 columns").arg(row.box.top()).arg(row.box.bottom()).arg(row.columns);
    return QStringLiteral("%1 rows: %2").arg(rows.size()).arg(parts.join(QStringLiteral("; ")));
}

QImage KelvoTest_QuotePicture::rowsPart(const QRect& area) const
{
    const QList<Row> found = rows(area);
    if (found.isEmpty())
        return QImage();
    // The rows run top to bottom, so the first and the last give the height; the width is the
    // area's, not that of the text.
    const QRect span(QPoint(area.left(), found.first().box.top()), QPoint(area.right(), found.last().box.bottom()));
    return m_image.copy(span);
}
