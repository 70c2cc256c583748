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

// The box opens over the window in use: the active window (the dialog the
// user works in, such as the login dialog while the main window waits
// hidden, though the box belongs to the main window), else its parent's
// window when that is shown, else the middle of the screen.
void centreOverWindowInUse(QDialog* box, QWidget* parent)
{
    QWidget* reference = QApplication::activeWindow();
    if (!reference || reference == box || !reference->isVisible())
        reference = parent ? parent->window() : nullptr;
    if (reference && !reference->isVisible())
        reference = nullptr;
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
    QPointer<KelvoAnalystUi_MessageBox> box = new KelvoAnalystUi_MessageBox(parent);
    box->setText(text, withCancel);
    centreOverWindowInUse(box, parent);
    const int result = box->exec();
    delete box;
    return result != 0;
}
