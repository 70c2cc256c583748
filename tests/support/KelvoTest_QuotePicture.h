#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// Reads the demonstration quote page from a picture of it, knowing only its
// colours: the page fills its area with kBackground and writes the market's
// name in yellow, the column names in gray and a row per commodity in white.
// Works on a grab of the page itself and on a picture of a whole screen.
class KelvoTest_QuotePicture
{
public:
    static constexpr QRgb kBackground = 0xff101010;

    struct Row
    {
        // Where its white text is.
        QRect box;
        // Runs of text apart by more than a blank of kColumnGap pixels.
        int columns = 0;
    };
    static constexpr int kColumnGap = 12;

    explicit KelvoTest_QuotePicture(const QImage& image);

    // The page's area: the longest band of lines rich in kBackground, then
    // the longest band of columns rich in it within those lines. Empty when
    // the picture shows no page.
    QRect pageArea() const;
    // The white text rows in `area`, top to bottom.
    QList<Row> rows(const QRect& area) const;
    // Whether `rows` are a table of `count` commodities: that many rows,
    // each with at least three columns (code, name, price and more).
    static bool isTableOf(const QList<Row>& rows, int count);
    // The rows as a failure message tells them.
    static QString describe(const QList<Row>& rows);
    // The part of the picture the rows span, across the whole area; null
    // without rows.
    QImage rowsPart(const QRect& area) const;

private:
    bool isWhite(int x, int y) const;

    QImage m_image;
};
