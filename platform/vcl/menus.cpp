#include "platform/vcl/menus.h"

#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

namespace vcl {

TMenuItem::TMenuItem(QObject* parent, const char* name, QAction* action, QMenu* submenu)
    : QObject(parent), m_action(action), m_submenu(submenu)
{
    setObjectName(QString::fromLatin1(name));
    m_action->setObjectName(QString::fromLatin1(name));
    if (!submenu) connect(m_action, &QAction::triggered, this, [this] { Click(); });
}

std::string TMenuItem::Caption() const
{
    return m_action->isSeparator() ? std::string("-") : m_action->text().toStdString();
}

void TMenuItem::Click()
{
    if (OnClick) dispatch(OnClick);
}

TMainMenu::TMainMenu(TForm* form, const char* name) : QObject(form)
{
    setObjectName(QString::fromLatin1(name));
    m_bar = form->menuBar();
    m_bar->setObjectName(QString::fromLatin1(name));
    m_bar->setNativeMenuBar(false);
}

TMenuItem* TMainMenu::AddSubmenu(const char* name, const std::string& caption)
{
    QMenu* menu = m_bar->addMenu(QString::fromStdString(caption));
    menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    return new TMenuItem(this, name, menu->menuAction(), menu);
}

TMenuItem* TMainMenu::AddCommand(const char* name, const std::string& caption)
{
    return new TMenuItem(this, name, m_bar->addAction(QString::fromStdString(caption)));
}

TMenuItem* TMainMenu::AddSeparator(const char* name)
{
    return new TMenuItem(this, name, m_bar->addSeparator());
}

TMenuItem* TMainMenu::AddCommand(TMenuItem* submenu, const char* name, const std::string& caption)
{
    QMenu* menu = submenu->Submenu();
    QAction* action = caption == "-" ? menu->addSeparator() : menu->addAction(QString::fromStdString(caption));
    return new TMenuItem(this, name, action);
}

} // namespace vcl
