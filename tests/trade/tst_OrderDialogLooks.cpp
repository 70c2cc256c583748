/*
 * Puts the order dialogs on screen and measures the result: widget positions, size hints against
 * real widths, and pixels grabbed from the painted dialog. Each test makes a dialog, shows it and
 * waits until it is exposed, since geometry and painting are not settled before that. A "classic"
 * data column picks KelvoTradeWindow over QPeltClient_TradeWindow, so most checks run on both
 * through their common base. The fixture must exist before a dialog is made and outlive it.
 */
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeWindow.h"
#include "OrderDialogFixture.h"
#include "QPeltClient_TradeWindow.h"

#include <QImage>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <memory>

// What the two order dialogs show of their frame and buttons: the head
// band with the title left free, the photo button drawn with its caption.
class tst_OrderDialogLooks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headBandLeftFree_data();
    void headBandLeftFree();
    void quantitiesAndListingHeadersReadWhole();
    void photoButtonShowsItsCaption_data();
    void photoButtonShowsItsCaption();
    void titleRowTakesNoHostBand_data();
    void titleRowTakesNoHostBand();

private:
    static std::unique_ptr<KelvoTrade_OrderDialog> make(bool classic);
    // Built anew for each test row. The dialogs are locals of the tests, so they are gone before
    // cleanup() destroys the fixture.
    std::unique_ptr<OrderDialogFixture> m_f;
};

void tst_OrderDialogLooks::init()
{
    m_f.reset(new OrderDialogFixture);
    // A failure here keeps Qt Test from running the test function, so no dialog is built on a
    // broken fixture.
    QVERIFY(m_f->ok);
    // The remembered state is static and must be set before a dialog is constructed.
    QPeltClient_TradeWindow::rememberedExpanded = true;
    KelvoTradeWindow::rememberedExpanded = true;
}

void tst_OrderDialogLooks::cleanup()
{
    m_f.reset();
    KelvoTradeWindow::rememberedExpanded = false;
}

// The caller owns the dialog, which has no parent here; titleRowTakesNoHostBand() builds its own
// because it needs one.
std::unique_ptr<KelvoTrade_OrderDialog> tst_OrderDialogLooks::make(bool classic)
{
    if (classic)
        return std::unique_ptr<KelvoTrade_OrderDialog>(new KelvoTradeWindow);
    return std::unique_ptr<KelvoTrade_OrderDialog>(new QPeltClient_TradeWindow(1, 0, nullptr, QString()));
}

void tst_OrderDialogLooks::headBandLeftFree_data()
{
    QTest::addColumn<bool>("classic");
    QTest::newRow("order dialog") << false;
    QTest::newRow("classic dialog") << true;
}

void tst_OrderDialogLooks::headBandLeftFree()
{
    QFETCH(bool, classic);
    auto dialog = make(classic);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kKelvoTestPatienceMs));
    // The frame's head band (30 pixels) holds the title image; only the
    // close button sits in it.
    const QRect band(0, 0, dialog->width(), 30);
    // The search is recursive. Containers are left out because one may span the whole dialog and
    // overlap the band without covering the title; separate windows are not part of the dialog's
    // surface.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // The widgets that paint: shown leaves, the close button aside.
        if (!child->isVisible() || child->isWindow() || child->objectName() == QLatin1String("mCloseBtn")
            || !child->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
            continue;
        // A child's position is relative to its own parent, so it is mapped to the dialog first.
        // The band covers rows 0 to 29: a widget starting at y 29 fails, one at y 30 passes.
        const QRect at(child->mapTo(dialog.get(), QPoint(0, 0)), child->size());
        QVERIFY2(!at.intersects(band),
                 qPrintable(child->objectName() + QStringLiteral(" at %1,%2").arg(at.x()).arg(at.y())));
    }
}

void tst_OrderDialogLooks::photoButtonShowsItsCaption_data()
{
    QTest::addColumn<bool>("classic");
    QTest::newRow("order dialog") << false;
    QTest::newRow("classic dialog") << true;
}

void tst_OrderDialogLooks::photoButtonShowsItsCaption()
{
    // The photo button shows its image, whose caption reads "查看图片";
    // without it the button is an empty box.
    QFETCH(bool, classic);
    auto dialog = make(classic);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kKelvoTestPatienceMs));
    QPushButton* photo = dialog->form().Btn_LookMerpPhoto;
    // Both pictures are brought to one size and one format, so that pixels can be compared pair by
    // pair.
    const QImage shown = photo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage image = QImage(QStringLiteral(":/res/Trade/LookMerpPhoto_Normal.png"))
                             .scaled(shown.size())
                             .convertToFormat(QImage::Format_RGB32);
    // A resource that fails to load gives a null image, which stays null through scaling.
    QVERIFY(!image.isNull());
    int same = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = image.pixel(x, y);
            // The sum is compared before it is added, so each pixel counts as 0 or 1. Differences
            // of 10, 10 and 9 make 29 and match; 10 in each channel makes 30 and does not.
            same += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 30;
        }
    }
    // More than nine tenths must match, in whole numbers: of 1600 pixels at least 1441.
    QVERIFY2(same * 10 > shown.width() * shown.height() * 9, qPrintable(QString::number(same)));
}

void tst_OrderDialogLooks::quantitiesAndListingHeadersReadWhole()
{
    auto dialog = make(false);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kKelvoTestPatienceMs));
    for (QSpinBox* quantity : {dialog->form().m_buyNumberSpinBox, dialog->form().m_sellNumberSpinBox}) {
        quantity->setValue(99999);
        // The size hint is the width the box asks for to show its number whole; a narrower box
        // would cut digits off.
        QVERIFY2(quantity->sizeHint().width() <= quantity->width(),
                 qPrintable(QStringLiteral("%1 in %2").arg(quantity->sizeHint().width()).arg(quantity->width())));
    }
    for (const char* name : {"buytable", "selltable"}) {
        const QTableWidget* listing = dialog->findChild<QTableWidget*>(QLatin1String(name));
        QVERIFY(listing);
        const QHeaderView* header = listing->horizontalHeader();
        // A section narrower than its hint cannot show its caption whole: a hint of 62 in a
        // section of 60 fails.
        for (int c = 0; c < listing->columnCount(); ++c)
            QVERIFY2(header->sectionSizeHint(c) <= header->sectionSize(c),
                     qPrintable(listing->horizontalHeaderItem(c)->text()));
    }
}

void tst_OrderDialogLooks::titleRowTakesNoHostBand_data()
{
    QTest::addColumn<bool>("classic");
    QTest::newRow("order dialog") << false;
    QTest::newRow("classic dialog") << true;
}

void tst_OrderDialogLooks::titleRowTakesNoHostBand()
{
    // The main window's sheet draws its own "title" widget as a dark band;
    // an order dialog opened over it shows its title row on its body.
    QFETCH(bool, classic);
    // Declared before the dialog, so the dialog is destroyed first and leaves its parent's child
    // list; host then has nothing left to delete. Host is never shown and serves only to pass its
    // style sheet down.
    QWidget host;
    host.setStyleSheet(QStringLiteral("QWidget#title { background-color: rgb(36, 36, 36); }"));
    std::unique_ptr<KelvoTrade_OrderDialog> dialog;
    if (classic)
        dialog.reset(new KelvoTradeWindow(&host));
    else
        dialog.reset(new QPeltClient_TradeWindow(1, 0, &host, QString()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kKelvoTestPatienceMs));
    // Every "title" shown (the order dialog hides its own).
    const QImage picture = dialog->grab().toImage();
    for (const QWidget* title : dialog->findChildren<QWidget*>(QStringLiteral("title"))) {
        QCOMPARE(title->isVisible(), classic);
        if (!title->isVisible())
            continue;
        QVERIFY(title->height() > 0);
        // A point near the left edge at half height, mapped to the dialog because the picture
        // shows the whole dialog.
        const QPoint inside = title->mapTo(dialog.get(), QPoint(4, title->height() / 2));
        // The host's band would read as grey 36, far below the limit of 150.
        QVERIFY2(qGray(picture.pixel(inside)) > 150, qPrintable(QColor(picture.pixel(inside)).name()));
    }
}

QTEST_MAIN(tst_OrderDialogLooks)
#include "tst_OrderDialogLooks.moc"
