#pragma once
// The main menu: entries on the bar and in submenus, with access keys.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TForm;

// One menu entry: a command (with OnClick), a submenu or a separator.
class TMenuItem : public QObject {
    Q_OBJECT
public:
    TMenuItem(QObject* parent, const char* name, QAction* action, QMenu* submenu = nullptr);
    std::string Caption() const;
    QAction* Action() const { return m_action; }
    QMenu* Submenu() const { return m_submenu; }
    // Runs the entry's command as if the user had chosen it.
    void Click();
    std::function<void()> OnClick;

    // A submenu whose entries the program makes when it opens: OnPopup runs just
    // before it shows and may call SetEntries. Each entry's command runs as an
    // event handler named after this submenu's step. A caption too long for a
    // third of the screen is shortened in its middle ("…"); the whole caption
    // is the entry's tip.
    struct Entry {
        std::string caption;
        bool enabled = true;
        std::function<void()> onClick;
    };
    std::function<void()> OnPopup;
    void SetEntries(const std::vector<Entry>& entries);
private:
    QAction* m_action;
    QMenu* m_submenu;
};

// The menu bar of a window.
class TMainMenu : public QObject {
    Q_OBJECT
public:
    TMainMenu(TForm* form, const char* name);
    QMenuBar* Bar() const { return m_bar; }
    // An entry with a submenu on the bar.
    TMenuItem* AddSubmenu(const char* name, const std::string& caption);
    // A command on the bar itself.
    TMenuItem* AddCommand(const char* name, const std::string& caption);
    // A separator on the bar.
    TMenuItem* AddSeparator(const char* name);
    // A command or a separator ("-") in a submenu.
    TMenuItem* AddCommand(TMenuItem* submenu, const char* name, const std::string& caption);
    // A submenu inside a submenu.
    TMenuItem* AddSubmenu(TMenuItem* submenu, const char* name, const std::string& caption);
private:
    QMenuBar* m_bar;
};

} // namespace vcl
