#include "app/startup.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstring>

#include "app/KldU4.h"
#include "dialogs/KldU.h"
#include "dialogs/KldU5.h"
#include "platform/rtl/datafiles.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/application.h"
#include "platform/vcl/filedrop.h"
#include "platform/vcl/germantexts.h"
#include "resources/pictures.h"
#include "talents/KldU3.h"

namespace kld {
namespace {

const char* const kUsage =
    "Aufruf: KldZurez [HELD.kld]\n"
    "\n"
    "Das Vuravurivuvuv für das Rollenspiel Kelderon: Helden auswürfeln, berechnen,\n"
    "Talente festhalten, speichern und laden. Mit einer Charakterdatei als Argument\n"
    "wird dieser Held beim Start geladen wie mit Datei → Laden.\n"
    "\n"
    "  -h, --help     diese Hilfe zeigen\n"
    "  --version      die Versionsnummer zeigen\n";

} // namespace

void createForms(vcl::TApplication& app)
{
    app.CreateForm<TForm1>();
    app.CreateForm<TForm2>();
    app.CreateForm<TForm3>();
    app.CreateForm<TForm4>();
    Form1->StartHistory();
    vcl::AcceptFileDrops(Form1, "kld", [](const std::string& name) { Form1->OpenHero(name); }, "Laden");
}

std::optional<std::string> heroArgument(const QStringList& arguments)
{
    qsizetype i = 1;
    if (i < arguments.size() && arguments[i] == QLatin1String("--")) ++i;
    if (i >= arguments.size() || arguments[i].isEmpty()) return std::nullopt;
    return arguments[i].toStdString();
}

void openHero(const std::string& fileName)
{
    vcl::dispatch(
        [&] {
            if (Form1) Form1->OpenHero(fileName);
        },
        "Laden");
}

int runProgram(int argc, char** argv)
{
    // Answered before any window system is needed.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("Kld-Zurez " KLD_VERSION "\n", stdout);
        return 0;
    }

    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kld-Zurez"));
    QApplication::setDesktopFileName(QStringLiteral("kld-zurez"));
    QApplication::setWindowIcon(res::programIcon());
    const std::unique_ptr<QTranslator> german = vcl::InstallGermanTexts();
    // The talent list and the help text: working folder first, then the folder
    // the program was started in, then the data folder it came with.
    // The source tree's data counts only for a program still in its build folder.
    setDataFolders(startDataFolders(currentDir(), QCoreApplication::applicationDirPath().toStdString()));

    vcl::TApplication app(argc > 0 ? argv[0] : "KldZurez");
    createForms(app);
    // Loaded once the main window shows, as if the user had chosen it in "&Laden".
    if (const std::optional<std::string> hero = heroArgument(QCoreApplication::arguments()))
        QTimer::singleShot(0, Form1, [name = *hero] { openHero(name); });
    // After a run that ended without closing, its sheet is offered; with a hero
    // named on the command line, after that hero has loaded, so that "Nein"
    // leaves the hero asked for and "Ja" is one undo away from it.
    QTimer::singleShot(0, Form1, [] {
        vcl::dispatch(
            [] {
                if (Form1) Form1->OfferKeptSheet();
            },
            "Bogen zurückholen");
    });
    return app.Run();
}

} // namespace kld
