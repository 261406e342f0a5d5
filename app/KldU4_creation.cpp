// The roll, the new sheet and the class choice on the main window.
#include "app/KldU4.h"
#include "sheet/heroclasses.h"
#include "creation/newsheet.h"
#include "creation/roll.h"
#include "talents/KldU3.h"

void TForm1::Button1Click()
{
    kld::SheetControls sheet = readControls();
    kld::roll(sheet, KldU4::werte, *KldU4::wuerfel);
    writeControls(sheet);
}

void TForm1::Button4Click()
{
    kld::SheetControls sheet = readControls();
    kld::newSheet(sheet, KldU4::werte, KldU3::tal);
    writeControls(sheet);
    // The new sheet holds no talents: an open talents window shows that too.
    if (Form3) Form3->ZeigeWerte();
}

void TForm1::heldtkChange()
{
    const int32_t index = heldtk->ItemIndex();
    KldU4::werte.zak = kld::zaktest(index);
    zakon->SetCaption(kld::zakHint(KldU4::werte.zak));
    Panel11->SetCaption(kld::classComment(index));
}
