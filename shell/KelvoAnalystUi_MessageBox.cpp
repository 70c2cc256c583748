#include "KelvoAnalystUi_MessageBox.h"

#include "ui_KelvoAnalystUi_MessageBox.h"

#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"

#include <QPointer>

KelvoAnalystUi_MessageBox::KelvoAnalystUi_MessageBox(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::KelvoAnalystUi_MessageBox)
{
    ui->setupUi(this);
    new KelvoAnalystUi_HelperSelfDialog(this);
    ui->btn_ok->resize(100, 24);
    ui->btn_cancel->resize(100, 24);
    setStyleSheet(gbkStyleSheet(QStringLiteral(":/res/colorbtn.qss")));
}

KelvoAnalystUi_MessageBox::~KelvoAnalystUi_MessageBox()
{
    delete ui;
}

void KelvoAnalystUi_MessageBox::setText(const QString& text, bool withCancel)
{
    ui->label->setText(text);
    if (!withCancel)
        ui->btn_cancel->hide();
}

bool KelvoAnalystUi_MessageBox::ask(const QString& text, bool withCancel, QWidget* parent)
{
    // On the heap and watched: the parent may go while the box waits.
    QPointer<KelvoAnalystUi_MessageBox> box = new KelvoAnalystUi_MessageBox(parent);
    box->setText(text, withCancel);
    const int result = box->exec();
    delete box;
    return result != 0;
}
