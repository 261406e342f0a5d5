#pragma once
// Qt's own texts (file dialogs, standard buttons, the entry fields' context
// menu) in German, whatever language the user's system speaks: the program
// itself speaks only German.
#include <memory>

class QTranslator;

namespace vcl {

// Makes German the default locale and installs Qt's German translation
// (qtbase_de from Qt's translations folder). Call once the application object
// exists and before any window is created. The translation stays installed while
// the returned object lives; it is null when the translation is not there (the
// texts then stay English).
std::unique_ptr<QTranslator> InstallGermanTexts();

} // namespace vcl
