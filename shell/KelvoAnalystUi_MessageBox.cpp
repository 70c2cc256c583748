#include "KelvoAnalystUi_MessageBox.h"

#include "ui_KelvoAnalystUi_MessageBox.h"

#include "CenterOnScreen.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "TextBreaks.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>

namespace {

// More than a box of any screen shows: a longer text is cut before it is
// measured, so a megabyte costs what a page does.
constexpr int kMaxChars = 4000;
// A run without a place to break is broken after this many characters.
constexpr int kMaxUnbroken = 8;
const QString kCutMark = QStringLiteral("…");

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

QRect workAreaOf(const QWidget* owner)
{
    const QScreen* screen = owner && owner->isVisible() ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// What the box shows of `text`: its plain text (markup shows as what it
// says, loading nothing), at most kMaxChars of it.
QString plainOf(const QString& text, bool* cut)
{
    QString plain = text.left(kMaxChars * 16);
    if (Qt::mightBeRichText(plain))
        plain = KelvoAnalystUi_SafeRichText::plainText(plain);
    *cut = plain.size() > kMaxChars || text.size() > kMaxChars * 16;
    return plain.left(kMaxChars);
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
    // The window list names the box after the program, as it does the main window.
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    setWindowTitle(config && !config->name.isEmpty() ? config->name : QApplication::applicationDisplayName());
    ui->label->setTextFormat(Qt::PlainText);
    ui->label->setWordWrap(true);
    ui->label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

KelvoAnalystUi_MessageBox::~KelvoAnalystUi_MessageBox()
{
    delete ui;
}

int KelvoAnalystUi_MessageBox::heightOf(const QString& shown) const
{
    ui->label->setText(shown);
    return ui->label->heightForWidth(ui->label->width());
}

void KelvoAnalystUi_MessageBox::setText(const QString& text, bool withCancel, const QRect& workArea)
{
    ui->btn_cancel->setVisible(withCancel);
    m_workArea = workArea;
    ensurePolished();
    ui->label->ensurePolished();

    bool cut = false;
    const QString plain = plainOf(text, &cut);
    const QMargins margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right();
    int widest = 0;
    for (const QStringRef& line : plain.splitRef(QLatin1Char('\n')))
        widest = qMax(widest, ui->label->fontMetrics().horizontalAdvance(line.toString()));
    const int least = minimumSizeHint().width() - chrome;
    int room = kMaxTextWidth;
    if (!workArea.isEmpty())
        room = qMin(room, workArea.width() - chrome);
    const int width = qMax(qMin(widest + 2, room), qMin(least, room));
    ui->label->setFixedWidth(qMax(1, width));

    // Everything but the text, from top to bottom.
    const int below = layout()->spacing() + ui->horizontalLayout->sizeHint().height();
    const int frame = margins.top() + margins.bottom() + below;
    const int tallest = workArea.isEmpty() ? QWIDGETSIZE_MAX : workArea.height() - frame;

    QString shown = TextBreaks::breakable(plain, kMaxUnbroken) + (cut ? kCutMark : QString());
    int height = heightOf(shown);
    if (height > tallest) {
        // The longest beginning that fits with the mark.
        int fits = 0;
        int over = plain.size();
        while (over - fits > 1) {
            const int middle = (fits + over) / 2;
            if (heightOf(TextBreaks::breakable(plain.left(middle), kMaxUnbroken) + kCutMark) <= tallest)
                fits = middle;
            else
                over = middle;
        }
        if (fits > 0 && plain.at(fits - 1).isHighSurrogate())
            --fits;
        shown = TextBreaks::breakable(plain.left(fits), kMaxUnbroken) + kCutMark;
        height = heightOf(shown);
    } else {
        ui->label->setText(shown);
    }
    ui->label->setFixedHeight(qMax(0, qMin(height, tallest)));
    layout()->activate();
    resize(layout()->totalSizeHint());
}

bool KelvoAnalystUi_MessageBox::ask(const QString& text, bool withCancel, QWidget* parent, QWidget* over)
{
    // On the heap and watched: the parent may go while the box waits.
    QWidget* owner = over && over->isVisible() ? over->window() : windowInUse(parent);
    QPointer<KelvoAnalystUi_MessageBox> box = new KelvoAnalystUi_MessageBox(owner);
    box->setText(text, withCancel, workAreaOf(owner));
    // A window going deletes its children: the box moves to the helper's
    // window first (a window is destroyed before its children) and shows
    // there, unanswered. Moving it ends its modal loop, which runs again.
    const QPointer<QWidget> fallback = parent ? parent->window() : nullptr;
    bool moved = false;
    if (owner && owner != fallback) {
        connect(owner, &QObject::destroyed, box, [box, fallback, &moved] {
            moved = true;
            box->setParent(fallback, box->windowFlags());
            box->show();
        });
    }
    int result = 0;
    do {
        moved = false;
        result = box->exec();
    } while (box && moved && !box->answered());
    delete box;
    return result != 0;
}

void KelvoAnalystUi_MessageBox::done(int result)
{
    m_answered = true;
    QDialog::done(result);
}

void KelvoAnalystUi_MessageBox::showEvent(QShowEvent* event)
{
    // Placed when shown, at the size it is shown with.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : m_workArea;
    move(centeredWithin(over, frameGeometry().size(), m_workArea));
    QDialog::showEvent(event);
}

void KelvoAnalystUi_MessageBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!isVisible())
        return;
    const QRect frame = frameGeometry();
    const QPoint place = centeredWithin(frame, frame.size(), m_workArea);
    if (place != frame.topLeft())
        move(place);
}
