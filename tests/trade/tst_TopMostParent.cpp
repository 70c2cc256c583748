/*
 * Builds a chain of nested widgets and checks that topMostParent() climbs from any of them to the
 * root, and gives null for the root itself and for null.
 */
#include "TopMostParent.h"

#include <QWidget>
#include <QtTest>

class tst_TopMostParent : public QObject
{
    Q_OBJECT

private slots:
    void outermostAncestor();
};

void tst_TopMostParent::outermostAncestor()
{
    QWidget top;
    QWidget* middle = new QWidget(&top);
    QWidget* inner = new QWidget(middle);
    QWidget* leaf = new QWidget(inner);
    QCOMPARE(topMostParent(leaf), &top);
    QCOMPARE(topMostParent(inner), &top);
    QCOMPARE(topMostParent(middle), &top);
    QCOMPARE(topMostParent(&top), nullptr);
    QCOMPARE(topMostParent(nullptr), nullptr);

    // A window inside another window still leads to the outermost one.
    QWidget* dialog = new QWidget(leaf, Qt::Dialog);
    // QWidget::window() would stop at the dialog, which is a window itself.
    QCOMPARE(topMostParent(dialog), &top);
}

QTEST_MAIN(tst_TopMostParent)
#include "tst_TopMostParent.moc"
