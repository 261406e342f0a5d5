// "Berechnen" on the main window.
#include "app/KldU4.h"
#include "platform/vcl/application.h"
#include "sheet/calculation.h"

void TForm1::Button2Click()
{
    kld::SheetControls sheet = readControls();
    kld::CalcResult result;
    try {
        result = kld::calculate(sheet, KldU4::werte);
    } catch (...) {
        // What the calculation wrote before it stopped stays on the sheet.
        writeControls(sheet);
        throw;
    }
    writeControls(sheet);
    if (result == kld::CalcResult::MissingEntry)
        vcl::Application->MessageBox(kld::kMsgMissingEntry, kld::kCapMissingEntry, vcl::MsgIcon::Exclamation);
    else if (result == kld::CalcResult::OutOfRange)
        vcl::Application->MessageBox(kld::kMsgOutOfRange, kld::kCapOutOfRange, vcl::MsgIcon::Exclamation);
}
