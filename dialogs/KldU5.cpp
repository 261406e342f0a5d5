#include "dialogs/KldU5.h"

TForm4* Form4 = nullptr;

TForm4::TForm4()
{
    Form4 = this;
    SetCaption("Hilfe");
    SetBorderStyle(vcl::TBorderStyle::Sizeable);
    SetDesignedPosition(391, 187);
    SetOuterSize(493, 509);
    MainMenu1 = new vcl::TMainMenu(this, "MainMenu1");
    Exit1 = MainMenu1->AddCommand("Exit1", "&Exit");
    Exit1->OnClick = [this] { Exit1Click(); };
}

void TForm4::Exit1Click() { Close(); }
