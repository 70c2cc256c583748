/*
 * Builds the style sheets as text: each rule selects a single widget by its object name, so a
 * sheet has no effect on a button named differently. The two public functions differ only in the
 * six colours they pass to buttonStyle().
 */
#include "KelvoTrade_ButtonStyle.h"

namespace {

// The colours come as "r,g,b" without alpha, which the template adds: "71,184,201" becomes
// rgba(71,184,201,255).
QString gradient(const QString& selector, const char* top, const char* bottom)
{
    return QStringLiteral("%1{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgba(%2,255),"
                          "stop:1 rgba(%3,255));}")
        .arg(selector, QLatin1String(top), QLatin1String(bottom));
}

// The colours are top and bottom pairs for rest, hover and pressed, in that order. Between rules
// of equal weight the later one wins, so the state rules have to follow the plain one.
QString buttonStyle(const QString& objectName, const char* const colours[6])
{
    const QString id = QLatin1Char('#') + objectName;
    return id
        + QStringLiteral("{font-size:11pt;color:white;border-width:0px;border-radius:1px;height:21px;"
                         "min-width:65px;padding-left:4px;padding-right:4px;}")
        + gradient(id, colours[0], colours[1]) + gradient(id + QStringLiteral(":hover:!pressed"), colours[2], colours[3])
        + gradient(id + QStringLiteral(":pressed"), colours[4], colours[5])
        // Disabled it is grey, so it never looks as if it answered a click.
        + id + QStringLiteral(":disabled{background:rgb(110,116,114);color:rgb(245,245,245);}")
        // Where the keyboard is.
        + id + QStringLiteral(":focus{border:2px dotted white;}");
}

} // namespace

QString tealButtonStyle(const QString& objectName)
{
    static const char* const colours[6]
        = {"71,184,201", "58,150,164", "93,209,226", "75,170,184", "52,158,174", "49,129,142"};
    return buttonStyle(objectName, colours);
}

QString greenButtonStyle(const QString& objectName)
{
    static const char* const colours[6]
        = {"70,208,161", "58,172,133", "88,219,174", "73,181,144", "51,186,140", "42,154,116"};
    return buttonStyle(objectName, colours);
}
