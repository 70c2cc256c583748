#include "DataManagerFixture.h"
#include "DirBase.h"
#include "KelvoAnalyst_DbgWidget.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalyst_DbgWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The hidden server-settings dialog on the data manager of a script host.
class tst_DbgWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setting_data();
    void setting();
    void clearTakesTheOverridesBack();
    void cleanEmptiesTheCache_data();
    void cleanEmptiesTheCache();
    void titledAndFramedAsTheProgramsDialogs();

private:
    void click(QPushButton* button);

    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoTest_MessageBoxRecorder> m_boxes;
};

void tst_DbgWidget::init()
{
    m_f.reset(new DataManagerFixture);
    m_f->config().name = QStringLiteral("凯沃测试");
    m_boxes.reset(new KelvoTest_MessageBoxRecorder);
    m_boxes->publishHelper();
}

void tst_DbgWidget::cleanup()
{
    m_boxes.reset();
    m_f.reset();
}

void tst_DbgWidget::click(QPushButton* button)
{
    const int before = m_boxes->count();
    QTest::mouseClick(button, Qt::LeftButton);
    // One box, the program's own, over the dialog.
    QCOMPARE(m_boxes->count(), before + 1);
    QCOMPARE(m_boxes->boxes().last().parent, button->window());
    QVERIFY(!m_boxes->boxes().last().withCancel);
}

// Its title says what it is; the program's frame (a head band with a close
// button) and its buttons' look.
void tst_DbgWidget::titledAndFramedAsTheProgramsDialogs()
{
    KelvoAnalyst_DbgWidget dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kKelvoTestPatienceMs));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("服务器设置"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("mCloseBtn"));
    QVERIFY(close);
    QCOMPARE(close->geometry().topRight(), QPoint(dialog.width() - 1, 0));
    QPushButton* button = dialog.form()->btn_setting;
    const QImage picture = button->grab().toImage();
    QCOMPARE(QColor(picture.pixel(picture.width() / 2, 0)), QColor(0x8a, 0x8a, 0x8a));
}

void tst_DbgWidget::setting_data()
{
    QTest::addColumn<QStringList>("fields"); // graphIp, graphPort, priceIp, pricePort
    QTest::addColumn<QString>("report");
    QTest::newRow("only priceIp") << QStringList{"", "", "127.0.0.2", ""} << "priceIp 设置为 127.0.0.2\n";
    QTest::newRow("none") << QStringList{"", "", "", ""} << "没有设置任何信息";
    QTest::newRow("all, unchecked")
        << QStringList{"127.0.0.3", "9", "host", "port"}
        << "graphIp 设置为 127.0.0.3\ngraphPort 设置为 9\npriceIp 设置为 host\npricePort 设置为 port\n";
}

void tst_DbgWidget::setting()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, report);
    KelvoAnalyst_DbgWidget dialog;
    dialog.show();
    Ui_KelvoAnalyst_DbgWidget* form = dialog.form();
    const QList<QLineEdit*> edits{form->edt_graphIp, form->edt_graphPort, form->edt_priceIp, form->edt_pricePort};
    for (int i = 0; i < edits.size(); ++i)
        edits.at(i)->setText(fields.at(i));
    click(form->btn_setting);
    QCOMPARE(m_boxes->texts(), QStringList{report});
    const char* const names[] = {"graphIp", "graphPort", "priceIp", "pricePort"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(m_f->dm()->property(names[i]), fields.at(i).isEmpty() ? QVariant() : QVariant(fields.at(i)));
    QCOMPARE(m_f->config().testFlag(F_SERVER_OVERRIDE), fields.join(QString()) != QString());
    QVERIFY(dialog.isVisible());

    // Opened again, it shows what is set.
    KelvoAnalyst_DbgWidget again;
    QCOMPARE(again.form()->edt_priceIp->text(), fields.at(2));
    QCOMPARE(again.form()->edt_graphIp->text(), fields.at(0));
}

void tst_DbgWidget::clearTakesTheOverridesBack()
{
    m_f->dm()->setProperty("priceIp", QStringLiteral("127.0.0.2"));
    m_f->dm()->setProperty("graphPort", QStringLiteral("7000"));
    m_f->config().setFlag(F_SERVER_OVERRIDE, true);
    KelvoAnalyst_DbgWidget dialog;
    dialog.show();
    Ui_KelvoAnalyst_DbgWidget* form = dialog.form();
    QCOMPARE(form->edt_priceIp->text(), QStringLiteral("127.0.0.2"));
    QCOMPARE(form->edt_graphPort->text(), QStringLiteral("7000"));
    click(form->btn_clear);
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("清除设置成功")});
    for (QLineEdit* edit : {form->edt_graphIp, form->edt_graphPort, form->edt_priceIp, form->edt_pricePort})
        QVERIFY(edit->text().isEmpty());
    for (const char* name : {"graphIp", "graphPort", "priceIp", "pricePort"})
        QVERIFY(!m_f->dm()->property(name).isValid());
    QVERIFY(m_f->config().testFlag(F_SERVER_OVERRIDE));
}

void tst_DbgWidget::cleanEmptiesTheCache_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");
    QTest::newRow("no folder") << "missing" << "找不到当前系统图像路径";
    QTest::newRow("nested folders and links") << "tree" << "清除graphdata数据成功";
    QTest::newRow("the folder is a link") << "link" << "找不到当前系统图像路径";
}

void tst_DbgWidget::cleanEmptiesTheCache()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath("keep.txt"), "keep"));
    QVERIFY(QDir(outside.path()).mkdir("inner"));
    const QString folder = DirBase::filePath(QStringLiteral("graphdata"));
    if (kind == "tree") {
        QVERIFY(QDir().mkpath(folder + "/1/AG"));
        QVERIFY(writeFile(folder + "/1/AG/day.db", "bars"));
        QVERIFY(writeFile(folder + "/.hidden", "h"));
        QVERIFY(QFile::link(outside.path(), folder + "/1/folderlink"));
        QVERIFY(QFile::link(outside.filePath("keep.txt"), folder + "/filelink"));
    } else if (kind == "link") {
        QVERIFY(QFile::link(outside.path(), folder));
    }
    KelvoAnalyst_DbgWidget dialog;
    click(dialog.form()->Btn_clean);
    QCOMPARE(m_boxes->texts(), QStringList{box});
    if (kind == "tree") {
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"inner", "keep.txt"}));
}

int main(int argc, char* argv[])
{
    tst_DbgWidget test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_DbgWidget.moc"
