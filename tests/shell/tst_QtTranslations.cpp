#include "KelvoAnalyst_QtTranslations.h"
#include "KelvoTest_WaitFor.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest>

// Qt's standard dialogs speak the program's language, on a desktop set to
// English too (the tests run in the C locale).
class tst_QtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void standardDialogsReadInChinese_data();
    void standardDialogsReadInChinese();
};

void tst_QtTranslations::initTestCase()
{
    QVERIFY(KelvoAnalyst_QtTranslations::install(QCoreApplication::instance()));
}

void tst_QtTranslations::standardDialogsReadInChinese_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("colour dialog") << "colour" << QStringLiteral("选择颜色");
    // Its title is the caller's; its buttons are Qt's.
    QTest::newRow("file dialog") << "file" << QString();
}

void tst_QtTranslations::standardDialogsReadInChinese()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    std::unique_ptr<QDialog> dialog;
    if (kind == "colour") {
        dialog.reset(new QColorDialog);
    } else {
        auto* files = new QFileDialog;
        files->setOption(QFileDialog::DontUseNativeDialog);
        dialog.reset(files);
    }
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kKelvoTestPatienceMs));
    if (!title.isEmpty())
        QCOMPARE(dialog->windowTitle(), title);
    // What the user reads on its buttons: Chinese, no English left.
    const auto boxes = dialog->findChildren<QDialogButtonBox*>();
    QVERIFY(!boxes.isEmpty());
    QStringList captions;
    for (QDialogButtonBox* box : boxes) {
        for (QAbstractButton* button : box->buttons())
            captions << button->text().remove(QLatin1Char('&'));
    }
    QVERIFY2(captions.contains(QStringLiteral("取消")), qPrintable(captions.join(", ")));
    for (const QString& caption : captions)
        QVERIFY2(!caption.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))), qPrintable(caption));
}

QTEST_MAIN(tst_QtTranslations)
#include "tst_QtTranslations.moc"
