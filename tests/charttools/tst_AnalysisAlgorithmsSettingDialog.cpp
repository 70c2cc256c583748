/*
 * Runs a figure's property dialog against plain attribute records, with no chart behind it. init()
 * makes a dialog and a context object for the watches, and cleanup() removes both. A case fills a
 * record, passes its address to loadStyle(), checks the widgets, then calls run(), whose callback
 * edits the open dialog and clicks Ok or Cancel. The record itself then tells what was written.
 * The dialog is handed the address of a case's local, so that record must still exist when run()
 * is called.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsSettingDialog.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_WaitFor.h"
#include "tAnalysisAlgorithmAttributes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Dialog = KelvoAnalystLua_AnalysisAlgorithmsSettingDialog;

// Leaves name, pen and brush as the record's own construction makes them, so that cases can check
// those defaults.
tAnalysisAlgorithmAttributes fibonacciArcs(int serial)
{
    tAnalysisAlgorithmAttributes record;
    record.typeName = QStringLiteral("黄金分割弧");
    record.type = 2;
    record.serial = serial;
    return record;
}

// The dialog's accepted() connections, which write the record.
class CountingDialog : public Dialog
{
public:
    // receivers() is protected in QObject, hence the subclass. It counts the connections to
    // accepted(), so a second loadStyle() that kept the first connection would give 2.
    int writers() const { return receivers(SIGNAL(accepted())); }
};

} // namespace

// The figures' property dialog on plain records: what it shows, and what an
// accept writes into the record loaded last.
class tst_AnalysisAlgorithmsSettingDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formAndEntries();
    void defaultRecordShowsItsValuesAndKeepsItsName();
    void fillRowOnlyForBoxAndEllipse_data();
    void fillRowOnlyForBoxAndEllipse();
    void acceptWritesTheLastRecordLoadedOnce();
    void clearedNameIsWrittenEmpty();
    void valuesNoEntryOffersStayAsTheyWere_data();
    void valuesNoEntryOffersStayAsTheyWere();
    void colourNamesReadWhole();

private:
    // Finds a widget by its object name. findChild() gives null for an unknown name, so renaming a
    // widget in the form means changing the strings here.
    QComboBox* box(const char* name) const { return m_dialog->findChild<QComboBox*>(QLatin1String(name)); }
    QLineEdit* edit(const char* name) const { return m_dialog->findChild<QLineEdit*>(QLatin1String(name)); }
    // Runs the dialog; `act` works it and ends it with `button`.
    int run(QDialogButtonBox::StandardButton button, std::function<void()> act = {});

    std::unique_ptr<CountingDialog> m_dialog;
    std::unique_ptr<QObject> m_watches;
};

void tst_AnalysisAlgorithmsSettingDialog::init()
{
    m_dialog.reset(new CountingDialog);
    m_watches.reset(new QObject);
}

void tst_AnalysisAlgorithmsSettingDialog::cleanup()
{
    // The watch callbacks use m_dialog, so their context object goes before the dialog.
    m_watches.reset();
    m_dialog.reset();
}

// exec() blocks in its own event loop, so the work on the open dialog is handed over beforehand as
// a callback. That callback runs act, if there is one, and then clicks the button, which ends the
// loop and gives exec() its result. act may capture a case's locals by reference, as they outlive
// this call.
int tst_AnalysisAlgorithmsSettingDialog::run(QDialogButtonBox::StandardButton button, std::function<void()> act)
{
    KelvoTest_DialogWatch::whenOpens(m_watches.get(), [this, button, act](QDialog* shown) {
        QCOMPARE(shown, static_cast<QDialog*>(m_dialog.get()));
        if (act)
            act();
        QTest::mouseClick(m_dialog->findChild<QDialogButtonBox*>()->button(button), Qt::LeftButton);
    });
    return m_dialog->exec();
}

void tst_AnalysisAlgorithmsSettingDialog::formAndEntries()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(m_dialog->size(), QSize(487, 235));
    QCOMPARE(m_dialog->minimumSize(), QSize(487, 235));
    QCOMPARE(m_dialog->maximumSize(), QSize(487, 235));
    auto* tabs = m_dialog->findChild<QTabWidget*>();
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("普通"));
    QVERIFY(m_dialog->findChild<QCheckBox*>("checkBox")->isHidden());

    const QStringList names = QColor::colorNames();
    for (const char* name : {"comboBox", "comboBox_4"}) {
        QCOMPARE(box(name)->count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(box(name)->itemText(i), names.at(i));
    }
    // Five line styles and six widths. Other cases rely on the order too: index 2 has to mean
    // Qt::DotLine and index 5 a width of 5.
    QCOMPARE(box("comboBox_2")->count(), 5);
    QCOMPARE(box("comboBox_3")->count(), 6);
}

// Loading already gives the unnamed record its name, type name plus serial, so that name outlasts
// Cancel while the edits made in the open dialog are dropped.
void tst_AnalysisAlgorithmsSettingDialog::defaultRecordShowsItsValuesAndKeepsItsName()
{
    tAnalysisAlgorithmAttributes record = fibonacciArcs(3);
    m_dialog->loadStyle(&record);
    QCOMPARE(edit("lineEdit")->text(), QStringLiteral("黄金分割弧3"));
    QCOMPARE(box("comboBox")->currentText(), QStringLiteral("red"));
    QCOMPARE(box("comboBox_2")->currentIndex(), 0);
    QCOMPARE(box("comboBox_3")->currentIndex(), 0);
    QCOMPARE(box("comboBox_4")->currentText(), QStringLiteral("white"));

    QCOMPARE(run(QDialogButtonBox::Cancel, [&] {
                 edit("lineEdit")->setText(QStringLiteral("changed"));
                 box("comboBox")->setCurrentText(QStringLiteral("blue"));
             }),
             int(QDialog::Rejected));
    QCOMPARE(record.name, QStringLiteral("黄金分割弧3"));
    QCOMPARE(record.pen, QPen(QBrush(Qt::red), 0, Qt::SolidLine));
    QCOMPARE(record.brush.color(), QColor(Qt::white));
}

void tst_AnalysisAlgorithmsSettingDialog::fillRowOnlyForBoxAndEllipse_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("shown");

    QTest::newRow("box") << 9 << true;
    QTest::newRow("ellipse") << 10 << true;
    QTest::newRow("Fibonacci levels") << 3 << false;
    QTest::newRow("channel") << 11 << false;
}

void tst_AnalysisAlgorithmsSettingDialog::fillRowOnlyForBoxAndEllipse()
{
    QFETCH(int, type);
    QFETCH(bool, shown);

    tAnalysisAlgorithmAttributes record = fibonacciArcs(1);
    record.type = type;
    // Blue differs from the white default, so the box can show it only by reading this brush, in
    // the hidden rows as well.
    record.brush.setColor(Qt::blue);
    m_dialog->loadStyle(&record);
    QCOMPARE(box("comboBox_4")->currentText(), QStringLiteral("blue"));
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false in both
    // cases, since the dialog is not on screen yet.
    QCOMPARE(box("comboBox_4")->isHidden(), !shown);
    QCOMPARE(m_dialog->findChild<QLabel*>("label_4")->isHidden(), !shown);
    QCOMPARE(m_dialog->findChild<QLabel*>("label_4")->text(), QStringLiteral("填充色："));

    // The fill is written hidden or not.
    QCOMPARE(run(QDialogButtonBox::Ok, [&] { box("comboBox_4")->setCurrentText(QStringLiteral("green")); }),
             int(QDialog::Accepted));
    QCOMPARE(record.brush.color(), QColor(QStringLiteral("green")));
}

void tst_AnalysisAlgorithmsSettingDialog::acceptWritesTheLastRecordLoadedOnce()
{
    tAnalysisAlgorithmAttributes first = fibonacciArcs(1);
    tAnalysisAlgorithmAttributes second = fibonacciArcs(2);
    second.description = QStringLiteral("旧说明");
    m_dialog->loadStyle(&first);
    m_dialog->loadStyle(&second);
    QCOMPARE(m_dialog->writers(), 1);
    QCOMPARE(edit("lineEdit_2")->text(), QStringLiteral("旧说明"));

    QCOMPARE(run(QDialogButtonBox::Ok, [&] {
                 edit("lineEdit")->setText(QStringLiteral("压力线"));
                 edit("lineEdit_2")->setText(QStringLiteral("新说明"));
                 box("comboBox")->setCurrentText(QStringLiteral("yellow"));
                 box("comboBox_2")->setCurrentIndex(2);
                 box("comboBox_3")->setCurrentIndex(5);
             }),
             int(QDialog::Accepted));
    QCOMPARE(second.name, QStringLiteral("压力线"));
    QCOMPARE(second.description, QStringLiteral("新说明"));
    QCOMPARE(second.pen, QPen(QBrush(Qt::yellow), 5, Qt::DotLine));
    // The record's colours from its making stay.
    QCOMPARE(second.color, QColor(Qt::red));
    // The first record was loaded too, so a connection left over from it would have written the
    // edits here as well.
    QCOMPARE(first.name, QStringLiteral("黄金分割弧1"));
    QCOMPARE(first.pen, QPen(QBrush(Qt::red), 0, Qt::SolidLine));
}

void tst_AnalysisAlgorithmsSettingDialog::clearedNameIsWrittenEmpty()
{
    tAnalysisAlgorithmAttributes record = fibonacciArcs(4);
    record.name = QStringLiteral("我的弧");
    m_dialog->loadStyle(&record);
    QCOMPARE(edit("lineEdit")->text(), QStringLiteral("我的弧"));
    run(QDialogButtonBox::Ok, [&] { edit("lineEdit")->clear(); });
    QCOMPARE(record.name, QString());
    // displayName() fills an empty name from type name and serial and stores it in the record, so
    // the empty name has to be checked before this call and the stored one after it.
    QCOMPARE(record.displayName(), QStringLiteral("黄金分割弧4"));
    QCOMPARE(record.name, QStringLiteral("黄金分割弧4"));
}

void tst_AnalysisAlgorithmsSettingDialog::valuesNoEntryOffersStayAsTheyWere_data()
{
    QTest::addColumn<QPen>("pen");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QString>("emptyBoxes");

    QTest::newRow("no pen") << QPen(QBrush(Qt::red), 1, Qt::NoPen) << QColor(Qt::white) << "comboBox_2";
    QTest::newRow("custom dash") << QPen(QBrush(Qt::red), 1, Qt::CustomDashLine) << QColor(Qt::white)
                                 << "comboBox_2";
    QTest::newRow("width 7") << QPen(QBrush(Qt::red), 7, Qt::SolidLine) << QColor(Qt::white) << "comboBox_3";
    QTest::newRow("unnamed colours") << QPen(QBrush(QColor(1, 2, 3)), 2, Qt::DashLine) << QColor(4, 5, 6)
                                     << "comboBox comboBox_4";
}

// A value without an entry leaves its box at index -1, and an accept must then keep the old value:
// a width of 7 stays 7 and does not become -1 or 0.
void tst_AnalysisAlgorithmsSettingDialog::valuesNoEntryOffersStayAsTheyWere()
{
    QFETCH(QPen, pen);
    QFETCH(QColor, fill);
    QFETCH(QString, emptyBoxes);

    tAnalysisAlgorithmAttributes record = fibonacciArcs(5);
    record.type = 9;
    record.pen = pen;
    record.brush.setColor(fill);
    m_dialog->loadStyle(&record);
    // The list is split to compare whole names, as a substring search would find comboBox inside
    // comboBox_2. In the row "width 7" just comboBox_3 must be at -1 and the other three must not.
    for (const char* name : {"comboBox", "comboBox_2", "comboBox_3", "comboBox_4"})
        QCOMPARE(box(name)->currentIndex() == -1, emptyBoxes.split(' ').contains(QLatin1String(name)));
    QCOMPARE(run(QDialogButtonBox::Ok), int(QDialog::Accepted));
    QCOMPARE(record.pen, pen);
    QCOMPARE(record.brush.color(), fill);
}

void tst_AnalysisAlgorithmsSettingDialog::colourNamesReadWhole()
{
    for (const char* name : {"comboBox", "comboBox_4"})
        box(name)->setCurrentText(QStringLiteral("lightgoldenrodyellow"));
    // The boxes get their final size from the layout when the dialog is shown, so measuring has to
    // wait for that.
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get(), kKelvoTestPatienceMs));
    m_dialog->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_AnalysisAlgorithmsSettingDialog.png"));
    for (const char* name : {"comboBox", "comboBox_4"}) {
        QComboBox* colours = box(name);
        QStyleOptionComboBox option;
        option.initFrom(colours);
        const QRect text = colours->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                            colours);
        // The icon shares the edit field with the text, so both widths have to fit. On failure the
        // message gives the field's width in pixels.
        QVERIFY2(text.width() >= colours->fontMetrics().horizontalAdvance(colours->currentText())
                                     + colours->iconSize().width(),
                 qPrintable(QString::number(text.width())));
    }
}

QTEST_MAIN(tst_AnalysisAlgorithmsSettingDialog)

#include "tst_AnalysisAlgorithmsSettingDialog.moc"
