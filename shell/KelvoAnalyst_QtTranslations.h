#pragma once

class QCoreApplication;

// Qt's own translations (qtbase: the colour, file and message dialogs and
// the standard buttons), so they speak the program's language: the user's
// own where it is a Chinese one, Simplified Chinese otherwise.
namespace KelvoAnalyst_QtTranslations {

// Installs them into app (which keeps them); false when none were found.
bool install(QCoreApplication* app);

} // namespace KelvoAnalyst_QtTranslations
