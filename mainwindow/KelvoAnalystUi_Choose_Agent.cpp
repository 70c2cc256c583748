/*
 * Filters the watched window's key presses and turns a plain letter or digit into a new quick
 * chooser, placed and shown without blocking. No path consumes the event.
 */
#include "KelvoAnalystUi_Choose_Agent.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

KelvoAnalystUi_Choose::Agent::Agent(QObject* watched)
    : QObject(watched)
{
    watched->installEventFilter(this);
}

bool KelvoAnalystUi_Choose::Agent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is not among these, so keypad digits open the chooser too.
    const Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (key->modifiers() & held)
        return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isLetterOrNumber())
        return false;

    // It has no parent, so the deleteLater connections below must free it.
    auto* chooser = new KelvoAnalystUi_Choose(true);
    chooser->lineEdit()->setText(text);
    // Its bottom-right pixel one up and left of the content area's.
    auto* window = qobject_cast<QWidget*>(watched);
    QWidget* content = window ? window->findChild<QWidget*>(QStringLiteral("cent")) : nullptr;
    if (content) {
        const QPoint corner = content->mapToGlobal(content->rect().bottomRight());
        chooser->move(corner.x() - chooser->width(), corner.y() - chooser->height());
    }
    chooser->show();
    // Deletion waits for the event loop, so slot_Accepted() can still read the selection.
    connect(chooser, &QDialog::accepted, chooser, &KelvoAnalystUi_Choose::slot_Accepted);
    connect(chooser, &QDialog::accepted, chooser, &QObject::deleteLater);
    connect(chooser, &QDialog::rejected, chooser, &QObject::deleteLater);
    return false;
}
