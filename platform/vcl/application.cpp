#include "platform/vcl/application.h"

#include <QApplication>
#include <exception>
#include <new>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/form.h"

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication(const std::string& programPath) : m_title(kld::programTitle(programPath))
{
    Application = this;
    if (qApp) qApp->setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    DestroyForms();
    if (Application == this) Application = nullptr;
}

TApplication* TApplication::instance() { return Application; }

void TApplication::registerForm(TForm* form)
{
    m_forms.push_back(form);
    if (!m_mainForm) {
        m_mainForm = form;
        form->setMainForm(true);
    }
    // The creation handler runs last; its failure does not stop the start-up.
    dispatch([form] { form->DoCreate(); });
}

int TApplication::Run()
{
    if (m_mainForm) m_mainForm->Show();
    return qApp ? qApp->exec() : 0;
}

void TApplication::Terminate()
{
    if (qApp) qApp->quit();
}

void TApplication::DestroyForms()
{
    // Destroy in reverse order of creation; the main window last.
    while (!m_forms.empty()) {
        TForm* f = m_forms.back();
        m_forms.pop_back();
        delete f;
    }
    m_mainForm = nullptr;
}

MsgResult TApplication::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                   MsgButtons buttons)
{
    return dialogs().messageBox({text, caption, icon, buttons});
}

void TApplication::ShowException(const std::string& message)
{
    MessageBox(kld::errorDisplayText(message), m_title, MsgIcon::Stop, MsgButtons::Ok);
}

void dispatch(const std::function<void()>& handler)
{
    auto show = [](const std::string& message) {
        if (Application)
            Application->ShowException(message);
        else
            dialogs().messageBox({kld::errorDisplayText(message), "", MsgIcon::Stop, MsgButtons::Ok});
    };
    try {
        handler();
    } catch (const std::bad_alloc&) {
        show("Zu wenig Arbeitsspeicher");
    } catch (const std::exception& e) {
        show(e.what());
    }
}

} // namespace vcl
