/*
 * Checks the palette through its widget tree: form() looks at the panel as a whole, and
 * toolButton() runs once per row of toolButton_data() on a fresh palette, looking a button up by
 * object name and comparing its look and grid cell with the row.
 */
#include "KelvoAnalystLua_AnalysisAlgorithm.h"

#include <QGridLayout>
#include <QPushButton>
#include <QtTest>

// The drawing-tool palette's tool buttons.
class tst_AnalysisAlgorithmPalette : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void toolButton_data();
    void toolButton();
};

void tst_AnalysisAlgorithmPalette::form()
{
    QWidget parent;
    // Declared after its parent, so it is destroyed first; in the other order the parent would
    // delete an object that lives on the stack.
    KelvoAnalystLua_AnalysisAlgorithm palette(&parent);
    QCOMPARE(palette.parentWidget(), &parent);
    QCOMPARE(palette.objectName(), QString("KelvoAnalystLua_AnalysisAlgorithm"));
    QCOMPARE(palette.windowTitle(), QString("Form"));
    QCOMPARE(palette.size(), QSize(134, 265));
    // The count matches the rows of toolButton_data(), three grid rows of four; a new tool needs
    // both changed.
    QCOMPARE(palette.findChildren<QPushButton*>().size(), 12);
    QCOMPARE(palette.findChildren<QGridLayout*>().size(), 1);
}

void tst_AnalysisAlgorithmPalette::toolButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("segment") << "SEGMENT" << 0 << 0 << "线段";
    QTest::newRow("line") << "LINE" << 0 << 1 << "直线";
    QTest::newRow("fibonacci arcs") << "FIBONACCIARCS" << 0 << 2 << "黄金分割弧";
    QTest::newRow("fibonacci lines") << "FIBONACCILINES" << 0 << 3 << "黄金分割线";
    QTest::newRow("gann line") << "GANNLINE" << 1 << 0 << "甘氏（江恩）线";
    QTest::newRow("speed resistance") << "SPEEDRESISTANCELINES" << 1 << 1 << "阻速线";
    QTest::newRow("spiral") << "HILEXS" << 1 << 2 << "黄金螺线";
    QTest::newRow("fibonacci cycles") << "FIBONACCICYCLELINES" << 1 << 3 << "黄金周期线";
    QTest::newRow("cycle lines") << "CYCLELINES" << 2 << 0 << "等距周期";
    QTest::newRow("rectangle") << "RECTANGLE" << 2 << 1 << "商品箱";
    QTest::newRow("ellipse") << "ELLIPSE" << 2 << 2 << "椭圆分析";
    QTest::newRow("channel") << "EQUIDISTANTCHANNELLINES" << 2 << 3 << "等距平行线";
}

void tst_AnalysisAlgorithmPalette::toolButton()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, toolTip);

    KelvoAnalystLua_AnalysisAlgorithm palette;
    // The lookup goes by object name, so renaming a button breaks its row even if nothing visible
    // changes.
    auto* button = palette.findChild<QPushButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), toolTip);
    QVERIFY(button->isFlat());
    QCOMPARE(button->maximumSize(), QSize(23, 23));
    // The button carries no text, which leaves the tool tip to name the tool.
    QVERIFY(button->text().isEmpty());
    auto* grid = palette.findChild<QGridLayout*>();
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 2);
    QCOMPARE(grid->itemAtPosition(row, column)->widget(), button);
}

QTEST_MAIN(tst_AnalysisAlgorithmPalette)

#include "tst_AnalysisAlgorithmPalette.moc"
