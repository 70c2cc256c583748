/*
 * Puts a parameter blob under a key of the config store, opens an indicator kind's dialog on it,
 * checks the widgets while the dialog is up and compares the bytes that come back. A blob is a
 * plain run of serialised values, 11 bytes for a colour and 8 for a double, with no tags, so only
 * the kind's layout gives the bytes a meaning. Tests work the dialog through accepted() or
 * setting(), which register a callback before it opens; the last test enters from Lua instead.
 * init() builds a new sandbox and script host for each test, and cleanup() drops them in reverse
 * order.
 */
#include "IndicantConfigFile.h"
#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystUi_ColorComboBox.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_ParameterBlob.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_ScriptSandbox.h"
#include "LuaWidgetFunctions.h"

#include <QCheckBox>
#include <QDataStream>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// One row serialises to 11 + 8 + 8 = 27 bytes. The shown flag travels as a double too, 1 for shown
// and 0 for hidden.
QVariantList maRow(const QColor& colour, double period, double shown)
{
    return {colour, period, shown};
}

// Non-finite periods have no int value, so the dialog has to settle on a bound for them;
// maPeriodsAndFlags_data() feeds both in.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The five MA rows the tests use: red 5 shown, green 10, blue 20 shown,
// yellow 30, magenta 60 shown.
QVariantList fiveMaRows()
{
    // Adding the lists joins them end to end, so the result is 15 flat values and not five nested
    // lists. Serialised that is 5 x 27 = 135 bytes.
    return maRow(Qt::red, 5, 1) + maRow(Qt::green, 10, 0) + maRow(Qt::blue, 20, 1) + maRow(Qt::yellow, 30, 0)
        + maRow(Qt::magenta, 60, 1);
}

// Searches the whole tree below the dialog, not just its direct children, and gives null when no
// widget has both the name and the type.
template <typename T>
T* child(QWidget* dialog, const QString& name)
{
    return dialog->findChild<T*>(name);
}

// Reads the text of the line edit inside the colour box. A missing box gives "?", which can't be
// mistaken for the empty text that an MA row without a colour shows.
QString colourText(QWidget* dialog, const QString& name)
{
    auto* editor = child<KelvoAnalystUi_ColorComboBox>(dialog, name);
    return editor ? editor->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text() : QStringLiteral("?");
}

// A missing spin box gives -1. The tests never expect a negative value, so a wrong name fails the
// comparison instead of passing by chance.
int spin(QWidget* dialog, const QString& name)
{
    auto* box = child<QSpinBox>(dialog, name);
    return box ? box->value() : -1;
}

// Buttons are found by their caption, so a changed caption breaks the tests that click it. The
// first match wins, and null means no button has that text.
QPushButton* buttonReading(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// The setting dialogs of the seven indicator kinds, run by the parameter
// store on real blobs: what they show of a blob and the bytes they write.
class tst_IndicantSettingDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyKind_data();
    void everyKind();
    void maShortBlobFillsItsRows();
    void maPeriodsAndFlags_data();
    void maPeriodsAndFlags();
    void macdPeriodsKeptInRange();
    void emptyBlobsOpenAtTheLowerBounds();
    void cancelAndCloseLeaveTheBlob_data();
    void cancelAndCloseLeaveTheBlob();
    void defaultButtonShowsTheScratchBlob();
    void settingFromTheControlTable();

private:
    // Fetched anew on each call and not cached, since the script host is replaced for every test;
    // init() checks it right after making the host.
    KelvoAnalystLua_IndicantConfigHelper* store() const { return KelvoAnalystLua_IndicantConfigHelper::instance(); }
    lua_State* L() const { return m_host->interpreter(); }
    // Runs the kind's dialog on the key's blob; `act` works the dialog and
    // ends it. The dialog's result, or false when none opened.
    bool setting(int key, const QString& kind, std::function<void(QDialog*)> act);
    // Clicks "确定" after looking.
    bool accepted(int key, const QString& kind, std::function<void(QDialog*)> look = {});

    // Made before the host, which gets its script folder from the sandbox, and released after it.
    std::unique_ptr<KelvoTest_ScriptSandbox> m_sandbox;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
    // The context object passed with every registered dialog callback; each test gets its own.
    std::unique_ptr<QObject> m_watches;
};

void tst_IndicantSettingDialogs::init()
{
    // The order matters: the sandbox has to exist before the host is pointed at its script folder,
    // and the store is checked only once the host is there.
    m_sandbox.reset(new KelvoTest_ScriptSandbox(QStringLiteral(KELVO_SCRIPT_FIXTURE)));
    QVERIFY(m_sandbox->isValid());
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    QVERIFY(store());
    m_watches.reset(new QObject);
    // The scratch blob is reached through the class, not through a member of this test, so it is
    // emptied here to keep one test's contents out of the next.
    KelvoAnalystLua_IndicantConfigHelper::scratchBlob() = QByteArray();
}

void tst_IndicantSettingDialogs::cleanup()
{
    // The reverse of the order in init(), so the host goes while its sandbox still exists.
    m_watches.reset();
    m_host.reset();
    m_sandbox.reset();
}

bool tst_IndicantSettingDialogs::setting(int key, const QString& kind, std::function<void(QDialog*)> act)
{
    // The callback has to be registered first, because startSetting() returns only with the
    // dialog's result and leaves no chance to act on the open dialog from here.
    KelvoTest_DialogWatch::whenOpens(m_watches.get(), act);
    return store()->startSetting(key, kind);
}

bool tst_IndicantSettingDialogs::accepted(int key, const QString& kind, std::function<void(QDialog*)> look)
{
    // The look runs before the click, so it sees the widgets as opened and may also change them. A
    // failed QCOMPARE inside it returns from the look alone; the click still follows and ends the
    // dialog.
    return setting(key, kind, [look](QDialog* dialog) {
        if (look)
            look(dialog);
        QTest::mouseClick(buttonReading(dialog, QStringLiteral("确定")), Qt::LeftButton);
    });
}

void tst_IndicantSettingDialogs::everyKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");

    // The three moving average kinds share one dialog class, size and layout, so the same 135
    // bytes serve all of them and only the titles differ.
    const QByteArray ma = parameterBlob(fiveMaRows());
    QTest::newRow("MA") << "kelvo.idcMa" << "KelvoAnalystUi_IDCMASettingDialog" << "MA 移动平均线设置" << QSize(352, 202)
                        << ma << 135;
    // The lengths follow from the layouts: BOLL has three colours and two doubles, 33 + 16 = 49;
    // DMA and MACD have two colours and three doubles, 22 + 24 = 46; ROC has two of each, 22 + 16
    // = 38.
    QTest::newRow("BOLL") << "kelvo.idcBoll" << "KelvoAnalystUi_IDCBOLLSettingDialog" << "BOLL 布林线设置"
                          << QSize(279, 164)
                          << parameterBlob({QColor(Qt::white), QColor(Qt::yellow), QColor(Qt::magenta), 20.0, 2.0})
                          << 49;
    QTest::newRow("HMA") << "kelvo.idcHMA" << "KelvoAnalystUi_IDCMASettingDialog" << "HMA 高移动平均线设置"
                         << QSize(352, 202) << ma << 135;
    QTest::newRow("LMA") << "kelvo.idcLMA" << "KelvoAnalystUi_IDCMASettingDialog" << "LMA 低移动平均线设置"
                         << QSize(352, 202) << ma << 135;
    QTest::newRow("DMA") << "kelvo.idcDMA" << "KelvoAnalystUi_IDCDMASettingDialog" << "DMA 平均线差设置"
                         << QSize(370, 200)
                         << parameterBlob({QColor(Qt::white), QColor(Qt::yellow), 10.0, 50.0, 10.0}) << 46;
    QTest::newRow("ROC") << "kelvo.idcROC" << "KelvoAnalystUi_IDCROCSettingDialog" << "ROC 变动速率设置"
                         << QSize(370, 200) << parameterBlob({QColor(Qt::white), QColor(Qt::yellow), 12.0, 6.0}) << 38;
    QTest::newRow("MACD") << "kelvo.idcMACD" << "KelvoAnalystUi_IDCMACDSettingDialog"
                          << "MACD 指数平滑异同移动平均线" << QSize(410, 264)
                          << parameterBlob({QColor(Qt::white), QColor(Qt::yellow), 12.0, 26.0, 9.0}) << 46;
}

void tst_IndicantSettingDialogs::everyKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, className);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);

    // Checks the blob builder itself first, so that a changed serialisation shows up here and not
    // as a puzzling dialog failure.
    QCOMPARE(bytes.size(), length);
    store()->blob(7) = bytes;
    QVERIFY(accepted(7, kind, [&](QDialog* dialog) {
        QCOMPARE(QString::fromLatin1(dialog->metaObject()->className()), className);
        QCOMPARE(dialog->objectName(), className);
        QCOMPARE(dialog->windowTitle(), title);
        // Equal size, minimum and maximum mean that the dialog can't be resized.
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->minimumSize(), size);
        QCOMPARE(dialog->maximumSize(), size);
        // Every label whole: the formulas are read by their signs.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
        const Qt::WindowFlags flags = dialog->windowFlags();
        // The window type is a value within a mask, not a single bit, so it is masked out and
        // compared as a whole.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & (Qt::WindowMinMaxButtonsHint | Qt::FramelessWindowHint)));
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            // Buttons, check boxes, spin boxes and colour boxes must not take the focus. Plain
            // widgets such as labels, and the line edits inside the boxes, are not held to this.
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractSpinBox*>(control)
                || qobject_cast<KelvoAnalystUi_ColorComboBox*>(control))
                QVERIFY2(control->focusPolicy() == Qt::NoFocus, qPrintable(control->objectName()));
        }
        // The MA rows read "MA1" to "MA5" under every title.
        if (className == QStringLiteral("KelvoAnalystUi_IDCMASettingDialog")) {
            for (int row = 1; row <= 5; ++row)
                QCOMPARE(child<QCheckBox>(dialog, QStringLiteral("cob%1").arg(row))->text(),
                         QStringLiteral("MA%1").arg(row));
        }
    }));
    // All values lie within their ranges, so opening and accepting must give back the same bytes,
    // both in memory and in the file that accepting writes.
    QCOMPARE(store()->blob(7), bytes);
    QFile file(KelvoAnalystLua_IndicantConfigHelper::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(IndicantConfigFile::decode(file.readAll()).value(7), bytes);
}

void tst_IndicantSettingDialogs::maShortBlobFillsItsRows()
{
    // Two rows make 54 bytes, so the dialog runs out of data where the third row would begin.
    store()->blob(3) = parameterBlob(maRow(Qt::red, 8, 1) + maRow(Qt::green, 13, 0));
    QVERIFY(accepted(3, QStringLiteral("kelvo.idcMa"), [](QDialog* dialog) {
        QCOMPARE(spin(dialog, "sp1"), 8);
        QVERIFY(child<QCheckBox>(dialog, "cob1")->isChecked());
        QCOMPARE(colourText(dialog, "c1"), QStringLiteral("#ff0000"));
        QCOMPARE(spin(dialog, "sp2"), 13);
        QVERIFY(!child<QCheckBox>(dialog, "cob2")->isChecked());
        QCOMPARE(colourText(dialog, "c2"), QStringLiteral("#00ff00"));
        // Rows without data open at the lowest period, 5, unchecked and with an empty colour text.
        for (const char* row : {"3", "4", "5"}) {
            QCOMPARE(spin(dialog, QStringLiteral("sp") + row), 5);
            QVERIFY(!child<QCheckBox>(dialog, QStringLiteral("cob") + row)->isChecked());
            QCOMPARE(colourText(dialog, QStringLiteral("c") + row), QString());
        }
    }));
    // The rows left alone go out as an invalid colour, 5 and hidden.
    const QVariantList untouched = maRow(QColor(), 5, 0);
    // The two rows that were read keep their values and three default rows are added: 54 + 3 x 27
    // = 135 bytes, a full MA blob.
    QCOMPARE(store()->blob(3),
             parameterBlob(maRow(Qt::red, 8, 1) + maRow(Qt::green, 13, 0) + untouched + untouched + untouched));
    QCOMPARE(store()->blob(3).size(), 135);
}

void tst_IndicantSettingDialogs::maPeriodsAndFlags_data()
{
    QTest::addColumn<double>("period");
    QTest::addColumn<double>("flag");
    QTest::addColumn<int>("shownPeriod");
    QTest::addColumn<bool>("checked");

    // Periods are cut towards zero and then held between 5 and 300. This row alone wouldn't tell
    // cutting from rounding, as 3 and 4 both end at 5; 12.7 giving 12 does.
    QTest::newRow("3.9 cut to 3, raised to 5") << 3.9 << 1.0 << 5 << true;
    QTest::newRow("400 held to 300") << 400.0 << 1.0 << 300 << true;
    QTest::newRow("12.7 cut to 12") << 12.7 << 1.0 << 12 << true;
    // Only a flag of exactly 1 checks the box. Values on either side of it, and NaN, leave it
    // unchecked.
    QTest::newRow("flag 0.5 hidden") << 20.0 << 0.5 << 20 << false;
    QTest::newRow("flag 2.0 hidden") << 20.0 << 2.0 << 20 << false;
    QTest::newRow("NaN period and flag") << kNaN << kNaN << 5 << false;
    QTest::newRow("infinite period") << kInf << 1.0 << 300 << true;
    QTest::newRow("minus infinite period") << -kInf << 1.0 << 5 << true;
    // Far outside the range of int, where a direct conversion is undefined in C++; the result must
    // still be the nearer bound.
    QTest::newRow("1e300") << 1e300 << 1.0 << 300 << true;
    QTest::newRow("-1e300") << -1e300 << 0.0 << 5 << false;
}

void tst_IndicantSettingDialogs::maPeriodsAndFlags()
{
    QFETCH(double, period);
    QFETCH(double, flag);
    QFETCH(int, shownPeriod);
    QFETCH(bool, checked);

    store()->blob(4) = parameterBlob(maRow(Qt::blue, period, flag));
    QVERIFY(accepted(4, QStringLiteral("kelvo.idcLMA"), [&](QDialog* dialog) {
        QCOMPARE(spin(dialog, "sp1"), shownPeriod);
        QCOMPARE(child<QCheckBox>(dialog, "cob1")->isChecked(), checked);
    }));
    // The first 27 bytes are the one row under test; the rest are default rows. What goes back is
    // what was shown, so 12.7 is stored as 12 and a flag of 0.5 as 0.
    QCOMPARE(store()->blob(4).left(27), parameterBlob(maRow(Qt::blue, shownPeriod, checked ? 1.0 : 0.0)));
}

void tst_IndicantSettingDialogs::macdPeriodsKeptInRange()
{
    store()->blob(5) = parameterBlob({QColor(Qt::red), QColor(Qt::green), 12.0, 26.0, 9.0});
    QVERIFY(accepted(5, QStringLiteral("kelvo.idcMACD"), [](QDialog* dialog) {
        QCOMPARE(spin(dialog, "sp1"), 12);
        QCOMPARE(spin(dialog, "sp2"), 26);
        QCOMPARE(spin(dialog, "sp3"), 9);
    }));
    QCOMPARE(store()->blob(5), parameterBlob({QColor(Qt::red), QColor(Qt::green), 12.0, 26.0, 9.0}));

    // Out of range on both sides: 120 is held to 99, and -3.5 ends at 0. The first period stays
    // valid, to show that each is bounded by itself.
    store()->blob(5) = parameterBlob({QColor(Qt::red), QColor(Qt::green), 12.0, 120.0, -3.5});
    QVERIFY(accepted(5, QStringLiteral("kelvo.idcMACD"), [](QDialog* dialog) {
        QCOMPARE(spin(dialog, "sp2"), 99);
        QCOMPARE(spin(dialog, "sp3"), 0);
    }));
    QCOMPARE(store()->blob(5), parameterBlob({QColor(Qt::red), QColor(Qt::green), 12.0, 99.0, 0.0}));
}

void tst_IndicantSettingDialogs::emptyBlobsOpenAtTheLowerBounds()
{
    // Nothing was stored under this key, so the dialog starts from an empty blob and shows each
    // period's lower bound.
    QVERIFY(accepted(6, QStringLiteral("kelvo.idcBoll"), [](QDialog* dialog) {
        QCOMPARE(spin(dialog, "sp1"), 10);
        QCOMPARE(spin(dialog, "sp2"), 1);
        for (const char* name : {"c1", "c2", "c3"})
            QCOMPARE(colourText(dialog, name), QStringLiteral("#000000"));
    }));
    // The colours show as black but are written as invalid colours, so accepting an untouched
    // dialog doesn't turn a missing colour into a real black.
    QCOMPARE(store()->blob(6), parameterBlob({QColor(), QColor(), QColor(), 10.0, 1.0}));

    // Cut short in the second colour, with a colour model no colour has.
    QByteArray cut = parameterBlob({QColor(Qt::red)}) + QByteArray::fromHex("09ffff");
    // The blob is 11 + 3 = 14 bytes: the red is whole, the second colour has its model byte and
    // two more, and the numbers are missing altogether.
    store()->blob(6) = cut;
    QVERIFY(accepted(6, QStringLiteral("kelvo.idcROC"), [](QDialog* dialog) {
        QCOMPARE(colourText(dialog, "c1"), QStringLiteral("#ff0000"));
        QCOMPARE(colourText(dialog, "c2"), QStringLiteral("#000000"));
        QCOMPARE(spin(dialog, "sp1"), 0);
    }));
    QCOMPARE(store()->blob(6), parameterBlob({QColor(Qt::red), QColor(), 0.0, 0.0}));

    QByteArray model9 = parameterBlob({QColor(Qt::red), QColor(Qt::green), 1.0, 2.0, 3.0});
    // Byte 11 is the first byte after the 11 of the first colour, and so the second colour's
    // model. The length stays right, hence only that colour is lost and the three numbers behind
    // it are still read in place.
    model9[11] = 9;
    store()->blob(6) = model9;
    QVERIFY(accepted(6, QStringLiteral("kelvo.idcDMA"), [](QDialog* dialog) {
        QCOMPARE(colourText(dialog, "c2"), QStringLiteral("#000000"));
        QCOMPARE(spin(dialog, "sp3"), 3);
    }));
    QCOMPARE(store()->blob(6), parameterBlob({QColor(Qt::red), QColor(), 1.0, 2.0, 3.0}));
}

void tst_IndicantSettingDialogs::cancelAndCloseLeaveTheBlob_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("viaCloseButton");

    QTest::newRow("MA cancelled") << "kelvo.idcMa" << false;
    QTest::newRow("MA closed") << "kelvo.idcMa" << true;
    QTest::newRow("DMA cancelled") << "kelvo.idcDMA" << false;
    QTest::newRow("ROC closed") << "kelvo.idcROC" << true;
}

void tst_IndicantSettingDialogs::cancelAndCloseLeaveTheBlob()
{
    QFETCH(QString, kind);
    QFETCH(bool, viaCloseButton);

    const QByteArray before = parameterBlob(fiveMaRows());
    store()->blob(8) = before;
    QVERIFY(!setting(8, kind, [&](QDialog* dialog) {
        // Changes a value first, so that a dialog which wrote its widgets back on cancel would be
        // caught.
        child<QSpinBox>(dialog, "sp1")->setValue(33);
        if (viaCloseButton)
            dialog->close();
        else
            QTest::mouseClick(buttonReading(dialog, QStringLiteral("取消")), Qt::LeftButton);
    }));
    QCOMPARE(store()->blob(8), before);
    // The sandbox starts without a config file, so its absence shows that nothing was saved, not
    // even the old contents.
    QVERIFY(!QFile::exists(KelvoAnalystLua_IndicantConfigHelper::filePath()));
}

void tst_IndicantSettingDialogs::defaultButtonShowsTheScratchBlob()
{
    // Index -1 addresses the scratch blob instead of a key's own. The script saves the five rows
    // value by value, and the result must match the bytes built in C++.
    QCOMPARE(KelvoTest_Lua::run(L(), "local s = _G['ics.meta'].new(-1, false)\n"
                                      "for i, row in ipairs({{255, 0, 0, 5, 1}, {0, 255, 0, 10, 0},\n"
                                      "    {0, 0, 255, 20, 1}, {255, 255, 0, 30, 0}, {255, 0, 255, 60, 1}}) do\n"
                                      "  s:__savecolor({r = row[1], g = row[2], b = row[3], a = 255})\n"
                                      "  s:__savenumber(row[4]) s:__savenumber(row[5])\n"
                                      "end\n"
                                      "s:__release()"),
             QByteArray());
    const QByteArray scratch = KelvoAnalystLua_IndicantConfigHelper::scratchBlob();
    QCOMPARE(scratch, parameterBlob(fiveMaRows()));

    for (const char* kind : {"kelvo.idcMa", "kelvo.idcHMA", "kelvo.idcLMA"}) {
        // Emptied on each pass, so that the 5 seen before the click comes from the defaults and
        // the 60 after it can only come from the scratch blob.
        store()->blob(9) = QByteArray();
        QVERIFY(accepted(9, QLatin1String(kind), [](QDialog* dialog) {
            QCOMPARE(spin(dialog, "sp2"), 5);
            QTest::mouseClick(buttonReading(dialog, QStringLiteral("默认")), Qt::LeftButton);
            QCOMPARE(spin(dialog, "sp5"), 60);
            QVERIFY(child<QCheckBox>(dialog, "cob5")->isChecked());
            QCOMPARE(colourText(dialog, "c2"), QStringLiteral("#00ff00"));
        }));
        QCOMPARE(store()->blob(9), scratch);
    }

    // BOLL reads the same bytes in its own layout: three colours, then two
    // doubles, whatever they were meant as.
    QDataStream in(scratch);
    in.setVersion(QDataStream::Qt_4_6);
    // Skips the three colours, 3 x 11 bytes. That lands inside the second MA row's colour: the
    // period is made of its last five bytes and the first three of the row's own period. The
    // expected values are therefore computed from the bytes, not written out.
    in.skipRawData(33);
    double period = 0, width = 0;
    in >> period >> width;
    QVERIFY(setting(9, QStringLiteral("kelvo.idcBoll"), [&](QDialog* dialog) {
        QTest::mouseClick(buttonReading(dialog, QStringLiteral("默认")), Qt::LeftButton);
        QCOMPARE(colourText(dialog, "c1"), QStringLiteral("#ff0000"));
        QCOMPARE(spin(dialog, "sp1"), qBound(10, int(period), 40));
        QCOMPARE(spin(dialog, "sp2"), qBound(1, int(width), 8));
        QTest::mouseClick(buttonReading(dialog, QStringLiteral("确定")), Qt::LeftButton);
    }));
    // BOLL's own layout takes 49 bytes, but the key still held 135 from the last pass, and a
    // longer blob keeps its length.
    QCOMPARE(store()->blob(9).size(), 135);
}

void tst_IndicantSettingDialogs::settingFromTheControlTable()
{
    KelvoTest_DialogWatch::whenOpens(m_watches.get(), [](QDialog* dialog) {
        QTest::mouseClick(buttonReading(dialog, QStringLiteral("确定")), Qt::LeftButton);
    });
    QCOMPARE(KelvoTest_Lua::valueText(L(), "_G['ctrl.meta'].__indicantsetting(5, 'kelvo.idcMACD')"), QByteArray("true"));
    QFile file(KelvoAnalystLua_IndicantConfigHelper::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QMap<int, QByteArray> saved = IndicantConfigFile::decode(file.readAll());
    // Saving writes the keys in use and no others; 46 bytes is a full MACD blob even though the
    // key was empty before.
    QCOMPARE(saved.keys(), QList<int>{5});
    QCOMPARE(saved.value(5).size(), 46);
    // Kind names are case sensitive: "kelvo.idcMa" is known, "kelvo.idcma" is not, and an unknown
    // kind returns false.
    QCOMPARE(KelvoTest_Lua::valueText(L(), "_G['ctrl.meta'].__indicantsetting(5, 'kelvo.idcma')"), QByteArray("false"));

    // Inside a paint it opens nothing.
    QCOMPARE(KelvoTest_Lua::run(L(), "local W = setmetatable({}, {__index = _G['widget.meta']}) W.__index = W\n"
                                     "function W:onPaint(p) painted = _G['ctrl.meta'].__indicantsetting(5, "
                                     "'kelvo.idcMACD') end\n"
                                     "w = W.new(setmetatable({}, W), nil, true)"),
             QByteArray());
    lua_getglobal(L(), "w");
    QWidget* painted = LuaWidgetFunctions::toWidget(L(), -1);
    lua_pop(L(), 1);
    QVERIFY(painted);
    painted->resize(40, 40);
    // grab() renders the widget at once, without waiting for the event loop, and so runs onPaint.
    // Had onPaint not run, the global would still be nil and not false.
    painted->grab();
    QCOMPARE(KelvoTest_Lua::valueText(L(), "painted"), QByteArray("false"));
}

QTEST_MAIN(tst_IndicantSettingDialogs)

#include "tst_IndicantSettingDialogs.moc"
