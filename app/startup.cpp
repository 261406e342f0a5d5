#include "app/startup.h"

#include <QApplication>

#include "app/KldU4.h"
#include "dialogs/KldU.h"
#include "dialogs/KldU5.h"
#include "platform/vcl/application.h"
#include "resources/jpegdecode.h"
#include "talents/KldU3.h"

namespace kld {

void createForms(vcl::TApplication& app)
{
    app.CreateForm<TForm1>();
    app.CreateForm<TForm2>();
    app.CreateForm<TForm3>();
    app.CreateForm<TForm4>();
}

int runProgram(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kld-Zurez"));
    QApplication::setWindowIcon(res::programIcon());
    vcl::TApplication app(argc > 0 ? argv[0] : "KldZurez");
    createForms(app);
    return app.Run();
}

} // namespace kld
