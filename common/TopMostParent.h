#pragma once

class QWidget;

// The outermost ancestor of w, following parentWidget() upwards; null when w
// is null or has no parent.
QWidget* topMostParent(QWidget* w);

// The window that a window or box opened from `from` belongs over: the
// modal window in use when there is one (it takes all input, so whatever
// opens now was opened from it), else the shown outermost window holding
// `from`, else the active window; null when there is none.
QWidget* openerWindow(QWidget* from);
