#include "KelvoAnalystUi_MessageBox.h"

#include "ui_KelvoAnalystUi_MessageBox.h"

#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_SafeRichText.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>

namespace {

// The window the box belongs to and stays above: the modal window in use
// (a dialog whose question this is, the program's or the trading
// plug-in's), else the active window (the dialog the user works in, such as
// the login dialog while the main window waits hidden, though the box
// belongs to the main window), else its parent's window.
QWidget* windowInUse(QWidget* parent)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return active;
    return parent ? parent->window() : nullptr;
}

// The box opens in the middle of that window when it is shown, else in the
// middle of the screen.
void centreOver(QDialog* box, QWidget* owner)
{
    QWidget* reference = owner && owner->isVisible() ? owner : nullptr;
    QRect area;
    if (reference) {
        area = reference->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    if (QLayout* layout = box->layout())
        layout->activate();
    const QSize size = box->size();
    box->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

} // namespace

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
    KelvoAnalystUi_SafeRichText::setLabelText(ui->label, text);
    if (!withCancel)
        ui->btn_cancel->hide();
}

bool KelvoAnalystUi_MessageBox::ask(const QString& text, bool withCancel, QWidget* parent)
{
    // On the heap and watched: the parent may go while the box waits.
    QWidget* owner = windowInUse(parent);
    QPointer<KelvoAnalystUi_MessageBox> box = new KelvoAnalystUi_MessageBox(owner);
    box->setText(text, withCancel);
    centreOver(box, owner);
    const int result = box->exec();
    delete box;
    return result != 0;
}
