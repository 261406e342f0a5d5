#pragma once
// The application object: creates the windows, runs the event loop, shows
// message boxes and the error display, and calls every event handler through one
// dispatch point that catches the program's errors.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/dialogservice.h"

class QApplication;
class QObject;

namespace vcl {

class TForm;

class TApplication {
public:
    // Initialises the application object; argv[0] gives the title.
    explicit TApplication(const std::string& programPath);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static TApplication* instance();

    // The title: the program file's name (see kld::programTitle).
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

    // Creates a window, hidden, and runs its creation handler; the first window
    // created becomes the main window.
    template <class F>
    F* CreateForm()
    {
        F* form = new F();
        registerForm(form);
        return form;
    }

    TForm* MainForm() const { return m_mainForm; }
    const std::vector<TForm*>& Forms() const { return m_forms; }

    // Shows the main window and handles events until it is closed. Returns the exit code.
    int Run();
    // Ends the program at once (the main window was closed).
    void Terminate();
    // Destroys the windows (the program ends, or a test is done with them).
    void DestroyForms();

    // A modal message box through the dialog service.
    MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                         MsgButtons buttons = MsgButtons::Ok);

    // The error display: caption = title, stop icon, OK, the message with a full
    // stop appended by the usual rule.
    void ShowException(const std::string& message);

private:
    void registerForm(TForm* form);
    std::string m_title;
    std::vector<TForm*> m_forms;
    TForm* m_mainForm = nullptr;
};

// The global application object (set while one exists).
extern TApplication* Application;

// What a handler is to the player's steps:
// - Action: one action of the player (a click, a pick, a key that runs a
//   command) and a step of its own;
// - Typing: a key typed into a list's field, whose change handler runs at once;
//   the typing of an entry is one step, finished by the next step, an undo, or
//   the focus leaving the list;
// - Continuation: the handler of a window that an earlier step showed (its
//   activation), which belongs to that step;
// - Background: work that the program does on its own (a timer, a help text
//   coming in piece by piece): no step of the player's. The observer is not
//   told, so it never closes, splits or records a step; its errors are shown
//   as every handler's are.
enum class StepKind { Action, Typing, Continuation, Background };

struct StepInfo {
    std::string name;
    StepKind kind = StepKind::Action;
    // Numbers the outermost handlers of the run, from 1.
    unsigned long long serial = 0;
    // For a continuation: the serial of the step it belongs to.
    unsigned long long continues = 0;
};

// Runs an event handler; an error that escapes it goes to the error display and
// the program goes on with the next event. `step` names what the handler does
// for the step observer ("Werte würfeln").
void dispatch(const std::function<void()>& handler, const std::string& step = {},
              StepKind kind = StepKind::Action, unsigned long long continues = 0);
// The serial of the outermost handler running now, 0 when none runs.
unsigned long long runningStep();

// Sees every step of the user: told before and after each outermost event
// handler (handlers that run inside another one, while its message box or dialog
// is open, belong to the outer one's step), and when the user finishes typing an
// entry.
class StepObserver {
public:
    virtual ~StepObserver() = default;
    virtual void beforeStep(const StepInfo& step) = 0;
    virtual void afterStep(const StepInfo& step) = 0;
    virtual void entryFinished() {}
};
// One observer at a time; nullptr removes it.
void setStepObserver(StepObserver* observer);
StepObserver* stepObserver();
// The user has finished typing an entry (the focus left the field).
void finishEntry();

// The name of the step that an element's handler makes: the one given to it, or
// else its caption without access key and trailing dots ("&Laden" -> "Laden").
void setStepName(QObject* element, const std::string& name);
std::string stepName(const QObject* element);

// Told whenever the content of an entry field, a list or a radio button changes,
// by the user or the program (one listener; an empty function removes it).
void setEditListener(std::function<void()> listener);
void notifyEdited();

} // namespace vcl
