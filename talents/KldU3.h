#pragma once
// The talents window: 50 talent values under names read from the talent list.
#include <array>

#include "platform/vcl/controls.h"
#include "platform/vcl/form.h"
#include "platform/vcl/menus.h"
#include "sheet/sheet.h"

class TForm3 : public vcl::TForm {
    Q_OBJECT
public:
    TForm3();
    vcl::TBevel* Bevel1;
    std::array<vcl::TPanel*, 6> Panel{};   // Panel1 .. Panel6
    std::array<vcl::TLabel*, 50> Label{};  // Label1 .. Label50
    std::array<vcl::TEdit*, 50> Edit{};    // Edit1 .. Edit50
    vcl::TMainMenu* MainMenu1;
    vcl::TMenuItem* Exit1;

    void FormCreate();   // reads the talent list
    void Button1Click(); // the window became active: fill the edit boxes
    void Exit1Click();   // store the values and hide

    // The boxes show the values the sheet holds (0 while it holds none): a box
    // whose number already is that value keeps its text, so typing in progress
    // ("" or "07") is left as it is.
    void ZeigeWerte();
    // What the player types belongs to the sheet at once: every box is stored
    // in the talent values, which then belong to the sheet.
    void Uebernehmen();
};

extern TForm3* Form3;

namespace KldU3 {
// The talent values and whether they belong to the current sheet.
extern kld::TalentValues tal;
// The talent list, relative to the folder that is current at start.
inline constexpr const char* kTalentList = "dats\\talente.txt";
} // namespace KldU3
