#include "platform/vcl/menus.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

namespace vcl {

TMenuItem::TMenuItem(QObject* parent, const char* name, QAction* action, QMenu* submenu)
    : QObject(parent), m_action(action), m_submenu(submenu)
{
    setObjectName(QString::fromLatin1(name));
    m_action->setObjectName(QString::fromLatin1(name));
    if (!submenu) connect(m_action, &QAction::triggered, this, [this] { Click(); });
    if (submenu)
        connect(submenu, &QMenu::aboutToShow, this, [this] {
            if (OnPopup) dispatch(OnPopup);
        });
}

void TMenuItem::SetEntries(const std::vector<Entry>& entries)
{
    if (!m_submenu) return;
    for (QAction* old : m_submenu->actions()) {
        m_submenu->removeAction(old);
        old->deleteLater();
    }
    const std::string step = stepName(this).empty() ? stepName(m_action) : stepName(this);
    std::vector<std::pair<QAction*, QString>> made;
    for (const Entry& entry : entries) {
        // The caption is shown as it is: no access key, no shortcut column.
        QString caption = QString::fromStdString(entry.caption);
        caption.replace(QLatin1Char('\t'), QLatin1Char(' '));
        QAction* action = m_submenu->addAction(QString());
        // The whole caption (a file's whole path) is the entry's tip.
        action->setToolTip(caption);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [run = entry.onClick, step] {
            if (run) dispatch(run, step);
        });
        made.emplace_back(action, caption);
    }
    m_submenu->setToolTipsVisible(true);
    // A long caption is shortened in its middle, so that the menu takes at most
    // a third of the screen's width. What the menu adds around its texts
    // (margins, the column for marks) is known once it has measured them.
    // The desktop's font for menus reaches the menu when it is polished.
    m_submenu->ensurePolished();
    const QScreen* screen = m_submenu->screen() ? m_submenu->screen() : QGuiApplication::primaryScreen();
    const int widest = screen ? screen->geometry().width() / 3 : 640;
    const QFontMetrics fm(m_submenu->font());
    int room = widest;
    for (int pass = 0; pass < 4 && room > 0; ++pass) {
        int used = 0;
        for (auto& [action, caption] : made) {
            const QString shown = fm.elidedText(caption, Qt::ElideMiddle, room);
            used = std::max(used, fm.horizontalAdvance(shown));
            action->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
        }
        const int over = m_submenu->sizeHint().width() - widest;
        if (over <= 0) break;
        // The widest text shown takes that much less room.
        room = used - over;
    }
}

std::string TMenuItem::Caption() const
{
    return m_action->isSeparator() ? std::string("-") : m_action->text().toStdString();
}

void TMenuItem::Click()
{
    if (!OnClick) return;
    const std::string own = stepName(this);
    dispatch(OnClick, own.empty() ? stepName(m_action) : own);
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

TMenuItem* TMainMenu::AddSubmenu(TMenuItem* submenu, const char* name, const std::string& caption)
{
    QMenu* menu = submenu->Submenu()->addMenu(QString::fromStdString(caption));
    menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    return new TMenuItem(this, name, menu->menuAction(), menu);
}

TMenuItem* TMainMenu::AddCommand(TMenuItem* submenu, const char* name, const std::string& caption)
{
    QMenu* menu = submenu->Submenu();
    QAction* action = caption == "-" ? menu->addSeparator() : menu->addAction(QString::fromStdString(caption));
    return new TMenuItem(this, name, action);
}

} // namespace vcl
