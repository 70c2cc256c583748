/*
 * Builds small widgets that the message views share and manages the life of the busy spinner. A
 * caller keeps the pointer from startSpinner and gives it back to stopSpinner, which sets it to
 * null, so the pointer also tells whether the spinner is running. The other functions give their
 * widgets a Qt parent, which owns them.
 */
#include "KelvoMessageUiParts.h"

#include "QProgressIndicator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>

QFrame* KelvoMessageUiParts::sunkenLine(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QWidget* KelvoMessageUiParts::navigationRow(QWidget* parent, int spacerWidth, QPushButton** prev, QPushButton** next)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("widget"));
    auto* buttons = new QHBoxLayout(row);
    buttons->addItem(new QSpacerItem(spacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    *prev = new QPushButton(row);
    (*prev)->setObjectName(QStringLiteral("btn_prev"));
    (*prev)->setText(QStringLiteral("上一篇"));
    buttons->addWidget(*prev);
    *next = new QPushButton(row);
    (*next)->setObjectName(QStringLiteral("btn_next"));
    (*next)->setText(QStringLiteral("下一篇"));
    buttons->addWidget(*next);
    return row;
}

QProgressIndicator* KelvoMessageUiParts::startSpinner(QWidget* host, const QColor& color)
{
    // A second layout cannot be set on a widget that has one, so an existing layout is used as it
    // is.
    if (!host->layout()) {
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* spinner = new QProgressIndicator(host);
    spinner->setColor(color);
    host->layout()->addWidget(spinner);
    spinner->startAnimation();
    return spinner;
}

void KelvoMessageUiParts::stopSpinner(QProgressIndicator*& spinner)
{
    if (!spinner)
        return;
    // The layout that held it goes with it: on a wrapped label it takes the
    // place of the label's height for its width, and a body of one long
    // paragraph would not scroll.
    if (QWidget* host = spinner->parentWidget()) {
        QLayout* layout = host->layout();
        // A layout that holds anything besides the spinner stays. Deleting a layout does not
        // delete its widgets, so the spinner is still there to be removed below.
        if (layout && layout->count() == 1 && layout->itemAt(0)->widget() == spinner) {
            delete layout;
            // Has the parent layout ask for the host's size again, now without the inner layout.
            host->updateGeometry();
        }
    }
    spinner->deleteLater();
    spinner = nullptr;
}
