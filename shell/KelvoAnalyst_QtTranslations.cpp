/*
 * Loads Qt's own texts for a Chinese locale and installs them in the application, which owns the
 * translator as its parent.
 */
#include "KelvoAnalyst_QtTranslations.h"

#include "KelvoLogging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace KelvoAnalyst_QtTranslations {

bool install(QCoreApplication* app)
{
    // Every text of the program is Chinese: an English desktop still gets
    // Chinese standard dialogs.
    const QLocale system = QLocale::system();
    // A zh_TW desktop keeps zh_TW; an en_US one gets zh_CN.
    const QLocale locale = system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
    auto* translator = new QTranslator(app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcShell) << "main: no Qt translations for" << locale.name();
        // Without this the parent would keep the empty translator until the application ends.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace KelvoAnalyst_QtTranslations
