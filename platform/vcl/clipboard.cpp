/*
 * Passes text between the program's UTF-8 strings and the desktop clipboard through Qt, which
 * needs its application object first.
 */
#include "platform/vcl/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace vcl {

void TClipboard::SetAsText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

std::string TClipboard::AsText() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
}

TClipboard* Clipboard()
{
    // Created on first use; callers must not delete it.
    static TClipboard clipboard;
    return &clipboard;
}

} // namespace vcl
