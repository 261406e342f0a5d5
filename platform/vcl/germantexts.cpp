/*
 * Sets the default locale before trying the translation, so number and date formats turn German
 * even when null is returned.
 */
#include "platform/vcl/germantexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vcl {

std::unique_ptr<QTranslator> InstallGermanTexts()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    // Qt keeps this pointer without owning it; the translator's destructor uninstalls it.
    if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
    return translator;
}

} // namespace vcl
