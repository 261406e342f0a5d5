// Datei → "&Drucken..." and "Als &PDF speichern..." on the main window: the
// sheet exactly as it stands on screen, printed or written as a PDF file.
#include <QPagedPaintDevice>

#include "app/KldU4.h"
#include "files/talentfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "print/sheetpainter.h"
#include "print/sheettext.h"
#include "talents/KldU3.h"

namespace {

// The name of the printout in the print queue and on the preview window; plain
// ASCII, since print queues and their file names do not all take other characters.
constexpr const char* kDocumentTitle = "Kelderon - Heldenbogen";

// The records of the character file that hold the ZP bonus and the figure.
constexpr size_t kRecordZpBonus = 15;
constexpr size_t kRecordFigure = 29;

// The file name with its extension replaced ("held.kld" gives "held.pdf").
std::string withExtension(const std::string& fileName, const std::string& extension)
{
    const std::string base = kld::baseName(fileName);
    const std::size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, fileName.size() - (base.size() - dot));
    return stem + "." + extension;
}

// Whether a PDF may go into the file: a hero's own files (".kld", ".tkl") and
// an existing file that is no PDF are refused with a box, as kldsheet pdf
// refuses them, and keep what they hold.
bool pdfDarfHinein(const std::string& fileName)
{
    const std::string refusal = kld::pdfTargetRefusal(fileName);
    if (refusal.empty()) return true;
    vcl::Application->MessageBox("Die Datei \"" + kld::baseName(fileName) + "\" " + refusal +
                                     " und wird nicht überschrieben.",
                                 "Warnung!", vcl::MsgIcon::Exclamation);
    return false;
}

} // namespace

kld::print::PrintedSheet TForm1::printedSheet() const
{
    // The entries and choices as they stand, with the derived values the rules
    // give for them (as kldsheet gives them for the same hero), never those the
    // panels still show from another sheet, a roll or an older calculation.
    const kld::SheetControls shown = readControls();
    kld::print::PrintedSheet sheet = kld::print::printedSheet(kld::print::ruledSheet(shown), heldDatei(), "Kld-Zurez");
    // The age is in no file: it belongs to the sheet only when it was rolled for
    // it (a load forgets the rolled age, while the panel still shows it).
    if (KldU4::werte.alt != 0 && shown[kld::Panel::altk] == std::to_string(KldU4::werte.alt))
        sheet.controls[kld::Panel::altk] = shown[kld::Panel::altk];
    // The talent names as the talents window shows them, with the values that
    // window would show and that a save would write: zeros while the held
    // values do not belong to this sheet.
    for (size_t g = 0; g < sheet.names.groups.size(); ++g)
        sheet.names.groups[g] = Form3 ? Form3->Panel[g]->Caption() : "Gruppe " + std::to_string(g + 1);
    for (size_t t = 0; t < sheet.names.talents.size(); ++t)
        sheet.names.talents[t] = Form3 ? Form3->Label[t]->Caption() : "Talent " + std::to_string(t + 1);
    const std::string bytes = kld::talentBytesToSave(KldU3::tal);
    std::array<uint8_t, 50> values{};
    for (size_t i = 0; i < values.size() && i < bytes.size(); ++i) values[i] = static_cast<uint8_t>(bytes[i]);
    sheet.talents = values;
    return sheet;
}

std::string TForm1::heldVorschlag() const
{
    return OpenDialog1.ConfirmedAt() > SaveDialog1.ConfirmedAt() ? OpenDialog1.FileName : SaveDialog1.FileName;
}

void TForm1::Drucken1Click()
{
    const kld::print::PrintedSheet sheet = printedSheet();
    // The pages are drawn within the preview dialog's own events; a printer
    // that could not take them is reported once the dialog is closed.
    bool failed = false;
    // Printing to a file proposes the hero's name and folder, as "Als PDF
    // speichern..." does.
    vcl::dialogs().printPreview({kDocumentTitle,
                                 [&sheet, &failed](QPagedPaintDevice& device) {
                                     if (!kld::print::paintSheet(device, sheet)) failed = true;
                                 },
                                 heldVorschlag(), pdfDarfHinein});
    if (failed) throw kld::InOutError(kld::print::kPaintFailedError);
}

void TForm1::AlsPDFspeichern1Click()
{
    // After a save or load the PDF is proposed under the hero's name, in the
    // hero's folder; until then the dialog starts where the save dialog does.
    const std::string hero = heldVorschlag();
    if (std::max(OpenDialog1.ConfirmedAt(), SaveDialog1.ConfirmedAt()) > SaveDialog2.ConfirmedAt() && !hero.empty())
        SaveDialog2.FileName = withExtension(hero, "pdf");
    if (!SaveDialog2.Execute()) return;
    const std::string fileName = SaveDialog2.FileName;
    if (!pdfDarfHinein(fileName) || !darfUeberschreiben(fileName)) return;
    // The whole PDF is drawn in memory first and then replaces the file in one
    // step, so a failed drawing or write keeps the old file and reports like a save.
    const std::string pdf = kld::print::sheetPdf(printedSheet());
    std::string verlauf;
    if (!fassungBehalten({fileName}, {pdf}, verlauf)) return;
    kld::writeFileAtomically(fileName, pdf, 0);
    fassungVermerken(verlauf, {pdf});
}

void TForm1::merkeDatei(const std::string& fileName)
{
    m_heldDatei.clear();
    try {
        m_heldRecords = kld::recordsFromControls(readControls());
        m_heldDatei = fileName;
    } catch (const kld::Error&) {
        // Entries that are no whole numbers belong to no file.
    }
}

std::string TForm1::heldDatei() const
{
    if (m_heldDatei.empty()) return {};
    try {
        kld::CharRecords now = kld::recordsFromControls(readControls());
        // "Berechnen" itself may change the ZP bonus and the figure; the hero
        // stays the file's as long as everything else is as loaded or saved.
        for (const size_t byCalculation : {kRecordZpBonus, kRecordFigure})
            now[byCalculation] = m_heldRecords[byCalculation];
        if (now == m_heldRecords) return kld::baseName(m_heldDatei);
    } catch (const kld::Error&) {
    }
    return {};
}

void TForm1::AlsTextkopieren1Click()
{
    // The text a player posts must hold calculated values, as a saved file does.
    if (!erstBerechnet()) return;
    vcl::Clipboard()->SetAsText(kld::print::sheetText(printedSheet()));
}
