#pragma once
// The help window: shows the help text that comes with the program.
#include <cstddef>
#include <string>

#include "platform/vcl/form.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/richedit.h"

class TForm4 : public vcl::TForm {
    Q_OBJECT
public:
    TForm4();
    vcl::TMainMenu* MainMenu1;
    vcl::TMenuItem* Exit1;
    vcl::TRichEdit* RichEdit1;

    // The focus entered the text area: loads the help text (working folder first,
    // then the data folders that kld::setDataFolders named).
    void RichEdit1Enter();
    void Exit1Click();

private:
    // The help text is read at most once while the program runs, even when that
    // first attempt failed.
    bool m_loadTried = false;
};

extern TForm4* Form4;

namespace KldU5 {
// The working folder at the last load of the help text.
extern std::string verz;
// The help text, looked for in the working folder first.
inline constexpr const char* kHelpFile = "Update V 1.26.txt";
// A help text is a few kilobytes. A file larger than this is refused rather than
// read, so a wrong or damaged file cannot eat the machine's memory.
inline constexpr std::size_t kMaxHelpBytes = std::size_t{64} << 20;
} // namespace KldU5
