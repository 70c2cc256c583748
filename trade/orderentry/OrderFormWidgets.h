#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

// The order forms' widgets by object name.

template<typename T>
T* named(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The sheet of a form's "title" row: the body shows through it, never the
// dark band a host window's sheet gives its own "title" widget.
inline QString formTitleSheet()
{
    return QStringLiteral("QWidget#title { background: transparent; border: none; }");
}

inline QLabel* textLabel(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = named<QLabel>(parent, name);
    l->setText(text);
    return l;
}
