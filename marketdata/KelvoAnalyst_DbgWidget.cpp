/*
 * Shows and edits the server addresses kept as properties of the data manager, and empties the
 * chart-data cache on request. The kOverrides table ties each property to its input field, and the
 * constructor, the setting button and the clear button all walk it: the first reads the properties
 * into the fields, the second writes filled fields back and turns on F_SERVER_OVERRIDE, the third
 * takes the values away. The cleaning button is independent of that table and works on the
 * graphdata folder alone.
 */
#include "KelvoAnalyst_DbgWidget.h"

#include "DirBase.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "ProgramMessageBox.h"
#include "RemoveDirTree.h"
#include "Ui_KelvoAnalyst_DbgWidget.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The field is a pointer to member, so one constant table serves whichever form object m_ui points
// to.
struct Override
{
    const char* property;
    QLineEdit* Ui_KelvoAnalyst_DbgWidget::*edit;
};

const Override kOverrides[] = {
    {"graphIp", &Ui_KelvoAnalyst_DbgWidget::edt_graphIp},
    {"graphPort", &Ui_KelvoAnalyst_DbgWidget::edt_graphPort},
    {"priceIp", &Ui_KelvoAnalyst_DbgWidget::edt_priceIp},
    {"pricePort", &Ui_KelvoAnalyst_DbgWidget::edt_pricePort},
};


} // namespace

KelvoAnalyst_DbgWidget::KelvoAnalyst_DbgWidget(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_KelvoAnalyst_DbgWidget)
{
    m_ui->setupUi(this);
    // The program's frame: its head band fills the form's free top 30 pixels.
    new KelvoAnalystUi_HelperSelfDialog(this);
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/selfbtn.qss")));
    // A click on "清除" empties the fields before its own slot runs.
    for (QLineEdit* edit : {m_ui->edt_priceIp, m_ui->edt_pricePort, m_ui->edt_graphIp, m_ui->edt_graphPort})
        connect(m_ui->btn_clear, &QPushButton::clicked, edit, &QLineEdit::clear);
    connect(m_ui->btn_setting, &QPushButton::clicked, this, &KelvoAnalyst_DbgWidget::on_btn_setting_clicked);
    connect(m_ui->btn_clear, &QPushButton::clicked, this, &KelvoAnalyst_DbgWidget::on_btn_clear_clicked);
    connect(m_ui->Btn_clean, &QPushButton::clicked, this, &KelvoAnalyst_DbgWidget::slot_clean);

    // Without a data manager the fields are left as the form made them. A property that was never
    // set reads as an invalid QVariant, whose text is empty, so its field shows blank.
    if (const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance()) {
        for (const Override& item : kOverrides)
            (m_ui->*item.edit)->setText(manager->property(item.property).toString());
    }
}

KelvoAnalyst_DbgWidget::~KelvoAnalyst_DbgWidget()
{
    delete m_ui;
}

void KelvoAnalyst_DbgWidget::on_btn_setting_clicked()
{
    KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    QString report;
    bool set = false;
    for (const Override& item : kOverrides) {
        const QString text = (m_ui->*item.edit)->text();
        // An empty field leaves its property as it was, so blanking a field and pressing the
        // button does not withdraw an override. With only priceIp filled, one property changes and
        // the report has one line.
        if (text.isEmpty() || !manager)
            continue;
        manager->setProperty(item.property, text);
        report += QLatin1String(item.property) + QStringLiteral(" 设置为 ") + text + QLatin1Char('\n');
        set = true;
    }
    ProgramMessageBox::show(set ? report : QStringLiteral("没有设置任何信息"), false, this);
    // With nothing set the flag keeps its state, since there is no new value for it to put into
    // force.
    if (!set)
        return;
    if (KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance())
        config->setFlag(F_SERVER_OVERRIDE, true);
}

void KelvoAnalyst_DbgWidget::on_btn_clear_clicked()
{
    if (KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance()) {
        for (const Override& item : kOverrides)
            manager->setProperty(item.property, QVariant());
    }
    ProgramMessageBox::show(QStringLiteral("清除设置成功"), false, this);
}

void KelvoAnalyst_DbgWidget::slot_clean()
{
    const QString folder = DirBase::filePath(QStringLiteral("graphdata"));
    const QFileInfo info(folder);
    // A link in the folder's place is not followed: its target is no cache.
    if (DirBase::path().isEmpty() || info.isSymLink() || !info.isDir()) {
        // Also reached when the base folder is unknown or a plain file bears the name; nothing has
        // been deleted by then.
        ProgramMessageBox::show(QStringLiteral("找不到当前系统图像路径"), false, this);
        return;
    }
    clearDirTree(folder);
    ProgramMessageBox::show(QStringLiteral("清除graphdata数据成功"), false, this);
}
