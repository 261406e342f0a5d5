#include "support/scripted_dialogs.h"

namespace kldtest {

ScriptedDialogs::ScriptedDialogs() { vcl::setDialogService(this); }
ScriptedDialogs::~ScriptedDialogs() { vcl::setDialogService(nullptr); }

vcl::MsgResult ScriptedDialogs::messageBox(const vcl::MessageBoxRequest& request)
{
    boxes.push_back(request);
    if (request.buttons == vcl::MsgButtons::Ok) return vcl::MsgResult::Ok;
    if (answers.empty()) return vcl::MsgResult::No;
    const vcl::MsgResult r = answers.front();
    answers.pop_front();
    return r;
}

std::optional<std::string> ScriptedDialogs::fileDialog(const vcl::FileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (files.empty()) return std::nullopt;
    auto r = files.front();
    files.pop_front();
    return r;
}

std::vector<std::string> ScriptedDialogs::texts() const
{
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.text);
    return out;
}

} // namespace kldtest
