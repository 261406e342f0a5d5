#pragma once
// A scripted stand-in for every message box and file dialog, so that the
// windows can be driven headless: each box is recorded and answered from a
// script, each file dialog returns the next scripted name.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/dialogservice.h"

namespace kldtest {

class ScriptedDialogs : public vcl::DialogService {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    vcl::MsgResult messageBox(const vcl::MessageBoxRequest& request) override;
    std::optional<std::string> fileDialog(const vcl::FileDialogRequest& request) override;

    // Answers for the next Yes/No boxes (default: No).
    std::deque<vcl::MsgResult> answers;
    // Names for the next file dialogs; std::nullopt cancels. An empty script cancels.
    std::deque<std::optional<std::string>> files;

    std::vector<vcl::MessageBoxRequest> boxes;
    std::vector<vcl::FileDialogRequest> fileRequests;

    // The texts of the recorded boxes, in order.
    std::vector<std::string> texts() const;
};

} // namespace kldtest
