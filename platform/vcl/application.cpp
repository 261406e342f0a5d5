/*
 * Keeps the program's windows in order of creation and gives event handlers one route to run by.
 * dispatch() counts how deep handlers are nested, tells the step observer about an outermost one
 * and hands the call to runHandler(), which turns an escaping std::exception into a message box.
 * Depth, serial, observer and edit listener are file-wide state without a lock, so these functions
 * belong on one thread.
 */
#include "platform/vcl/application.h"

#include <QAction>
#include <QApplication>
#include <QVariant>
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
    // The windows go while Application still points here, so their destructors can use it.
    DestroyForms();
    if (Application == this) Application = nullptr;
}

TApplication* TApplication::instance() { return Application; }

// Called by CreateForm() before it returns; the creation handler already finds its window in
// Forms(), and the first one in MainForm().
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
        // Taken off the list before the delete, so that Forms() does not offer a half-destroyed
        // window to its destructor.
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

namespace {

StepObserver* g_observer = nullptr;
int g_depth = 0;
unsigned long long g_serial = 0;
std::function<void()> g_editListener;
constexpr const char* kStepProperty = "kldStep";

// Takes the access-key marks and trailing dots off a caption.
std::string plainCaption(const QString& caption)
{
    QString t = caption;
    // A doubled mark stands for a real "&" and is parked while the single ones go: "&Salz &&
    // Brot..." ends as "Salz & Brot".
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    while (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t.trimmed().toStdString();
}

} // namespace

void setStepObserver(StepObserver* observer) { g_observer = observer; }
StepObserver* stepObserver() { return g_observer; }
unsigned long long runningStep() { return g_depth > 0 ? g_serial : 0; }

void finishEntry()
{
    // A focus change while a handler runs belongs to that handler's step and is not reported.
    if (g_observer && g_depth == 0) g_observer->entryFinished();
}

void setStepName(QObject* element, const std::string& name)
{
    element->setProperty(kStepProperty, QString::fromStdString(name));
}

std::string stepName(const QObject* element)
{
    if (!element) return {};
    // A name that was set wins even when it is empty, as only its presence is tested.
    const QVariant own = element->property(kStepProperty);
    if (own.isValid()) return own.toString().toStdString();
    if (auto* w = qobject_cast<const QWidget*>(element); w && w->isWindow()) return plainCaption(w->windowTitle());
    const QVariant text = element->property("text");
    if (text.isValid()) return plainCaption(text.toString());
    return {};
}

void setEditListener(std::function<void()> listener) { g_editListener = std::move(listener); }

void notifyEdited()
{
    if (g_editListener) g_editListener();
}

static void runHandler(const std::function<void()>& handler);

void dispatch(const std::function<void()>& handler, const std::string& step, StepKind kind,
              unsigned long long continues)
{
    // The observer sees the outermost handler only; the depth is counted down
    // however the handler ends.
    // Background work is no step: the observer never hears of it, and it takes
    // no number, so that the step the player is taking (typing) goes on across it.
    const bool outermost = g_depth == 0 && kind != StepKind::Background;
    StepObserver* const observer = outermost ? g_observer : nullptr;
    StepInfo info;
    // If a click gets serial 7, a handler run from its dialog takes no number; a continuation
    // afterwards gets 8 and names 7 in continues.
    if (outermost) info = {step, kind, ++g_serial, kind == StepKind::Continuation ? continues : 0};
    if (observer) observer->beforeStep(info);
    struct Depth {
        Depth() { ++g_depth; }
        ~Depth() { --g_depth; }
    };
    {
        const Depth depth;
        runHandler(handler);
    }
    // The handler may have replaced or removed the observer; the old one may be gone and is then
    // not called.
    if (observer && observer == g_observer) observer->afterStep(info);
}

static void runHandler(const std::function<void()>& handler)
{
    // Runs inside the failed handler's depth, so handlers behind the error box stay part of the
    // same step.
    auto show = [](const std::string& message) {
        if (Application)
            Application->ShowException(message);
        else
            dialogs().messageBox({kld::errorDisplayText(message), "", MsgIcon::Stop, MsgButtons::Ok});
    };
    // bad_alloc is itself a std::exception, so its clause has to come first to show its own text.
    try {
        handler();
    } catch (const std::bad_alloc&) {
        show("Zu wenig Arbeitsspeicher");
    } catch (const std::exception& e) {
        show(e.what());
    }
}

} // namespace vcl
