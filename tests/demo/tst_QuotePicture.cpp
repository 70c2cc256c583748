#include "KelvoTest_QuotePicture.h"

#include <QPainter>
#include <QtTest>

// The reader the whole-program tests judge the quote page by: it must find
// exactly the white rows drawn, count their columns, ignore the page's
// yellow and gray texts, and find the page inside a picture of a screen.
class tst_QuotePicture : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndColumns_data();
    void rowsAndColumns();
};

namespace {

struct Drawn
{
    int rows = 0;
    QStringList cells;
};

// A screen of another colour with the page at `page`: the market's name in
// yellow, the column names in gray, and `rows` rows of `cells` in white at
// the page's pitch of 22 pixels, the columns 110 pixels apart.
QImage screenWith(const QRect& page, const Drawn& drawn)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor(43, 43, 43));
    QPainter painter(&image);
    painter.fillRect(page, QColor::fromRgb(KelvoTest_QuotePicture::kBackground));
    const auto write = [&](int row, const QStringList& texts, const QColor& colour) {
        painter.setPen(colour);
        for (int c = 0; c < texts.size(); ++c)
            painter.drawText(page.left() + 4 + c * 110, page.top() + row * 22 - 6, texts.at(c));
    };
    write(1, {QStringLiteral("贵金属")}, Qt::yellow);
    write(2, {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("最新价")}, Qt::gray);
    for (int i = 0; i < drawn.rows; ++i)
        write(i + 3, drawn.cells, Qt::white);
    return image;
}

} // namespace

void tst_QuotePicture::rowsAndColumns_data()
{
    QTest::addColumn<QRect>("page");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("cells");
    const QStringList full{"AG", QStringLiteral("白银"), "6081.92", "1797131234727"};
    QTest::newRow("four commodities") << QRect(20, 70, 760, 400) << 4 << full;
    QTest::newRow("one commodity") << QRect(20, 70, 760, 400) << 1 << full;
    QTest::newRow("no commodity: titles only") << QRect(20, 70, 760, 400) << 0 << full;
    QTest::newRow("rows without prices") << QRect(20, 70, 760, 400) << 3 << QStringList{"AG", QStringLiteral("白银")};
    QTest::newRow("a page in the screen's corner") << QRect(0, 0, 500, 300) << 2 << full;
}

void tst_QuotePicture::rowsAndColumns()
{
    QFETCH(QRect, page);
    QFETCH(int, rows);
    QFETCH(QStringList, cells);
    const KelvoTest_QuotePicture picture(screenWith(page, {rows, cells}));
    QCOMPARE(picture.pageArea(), page);
    const QList<KelvoTest_QuotePicture::Row> found = picture.rows(page);
    QCOMPARE(found.size(), rows);
    for (int i = 0; i < found.size(); ++i) {
        QCOMPARE(found.at(i).columns, cells.size());
        // Each on its own line of the table.
        const int baseline = page.top() + (i + 3) * 22 - 6;
        QVERIFY(found.at(i).box.top() < baseline && found.at(i).box.bottom() >= baseline - 4);
    }
    // The rows' part of the picture follows what is written in them.
    if (rows > 0) {
        Drawn other{rows, cells};
        other.cells.last() += QStringLiteral("9");
        QVERIFY(KelvoTest_QuotePicture(screenWith(page, other)).rowsPart(page) != picture.rowsPart(page));
        QCOMPARE(KelvoTest_QuotePicture(screenWith(page, {rows, cells})).rowsPart(page), picture.rowsPart(page));
    } else {
        QVERIFY(picture.rowsPart(page).isNull());
    }
}

QTEST_MAIN(tst_QuotePicture)
#include "tst_QuotePicture.moc"
