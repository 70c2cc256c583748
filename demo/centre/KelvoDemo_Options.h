#pragma once

#include "KelvoDemo_Settings.h"

#include <QString>
#include <QStringList>

// The demonstration centre's command line: ports and the quote interval
// over the settings the build's configuration gives, and --help.
class KelvoDemo_Options
{
public:
    enum Outcome { Run, Help, Error };

    // Reads `arguments` (the program's name first) into `settings`. Help and
    // Error leave the text to print in `message`.
    static Outcome parse(const QStringList& arguments, KelvoDemo_Settings* settings, QString* message);
    static QString helpText(const KelvoDemo_Settings& settings);
};
