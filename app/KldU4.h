#pragma once
// The main window: the character sheet with its menu, buttons and file dialogs.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "files/charfile.h"
#include "platform/rtl/random.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/filedialogs.h"
#include "platform/vcl/form.h"
#include "platform/vcl/menus.h"
#include "print/sheetlayout.h"
#include "sheet/sheet.h"
#include "sheet/sheetstate.h"

namespace kld {
class SheetHistory;
}

class TForm1 : public vcl::TForm {
    Q_OBJECT
public:
    TForm1();

    vcl::TBevel* Bevel1;
    // Headings and text panels.
    vcl::TPanel *Panel1, *Panel2, *Panel3, *Panel4, *Panel5, *Panel6, *Panel7, *Panel8, *Panel9, *Panel10,
        *Panel11, *zakon;
    // "Werte"
    vcl::TLabel *aussl, *kll, *weil, *takl, *aul, *kkl, *gel;
    vcl::TEdit *aussk, *klk, *weik, *takk, *auk, *kkk, *gek;
    // "Sonstige Werte"
    vcl::TLabel *insl, *ztl, *kfl, *zpl, *stl, *awl, *vwl, *bspl, *kkbl, *vipl, *kapl, *kappl, *mawl, *bbel,
        *bel, *vw2l, *giwl, *mkzl, *zapl, *bazpl;
    vcl::TPanel *insk, *kfk, *zpk, *stk, *awk, *vwk, *bspk, *kkbk, *vipk, *kapk, *kappk, *mawk, *bek, *vw2k,
        *giwk, *mkzk, *zapk, *bazpk;
    vcl::TEdit *ztk, *bbek;
    // "Körperliche Attribute" and the random class choice
    vcl::TLabel *figl, *grol, *gewl, *tragl, *altl;
    vcl::TComboBox* figc;
    vcl::TEdit* grok;
    vcl::TPanel *gewk, *tragk, *altk;
    vcl::TRadioButton *zufjk, *zufnk;
    // "Los geht's"
    vcl::TGroupBox* GroupBox1;
    vcl::TButton *Button1, *Button2, *Button4, *Button5, *Button6;
    // RZ
    vcl::TPanel *rz1k, *rz2k, *rz3k, *rz4k;
    vcl::TEdit *brz1k, *brz2k, *brz3k, *brz4k;
    // "Familie"
    vcl::TLabel *gesl, *schil, *geldl;
    vcl::TComboBox *gesk, *schik;
    vcl::TPanel* geldk;
    // "Boni / Anfangswerte"
    vcl::TLabel *bkmzl, *bstl, *bzpl, *binsl, *bbspl, *barz1l, *barz2l, *bkkbl, *bvipl, *Label38, *bawl, *bvwl,
        *barz3l, *barz4l, *bkfl, *bzapl, *bgewl, *bgeldl, *biwl;
    vcl::TEdit *bmkzk, *bstk, *bzpk, *binsk, *bbspk, *barz1k, *barz2k, *bkkbk, *bvipk, *bkappk, *bawk, *bvwk,
        *barz3k, *barz4k, *bkfk, *bzapk, *bgewk, *bgeldk, *biwk;
    // "Klasse des Helden"
    vcl::TComboBox* heldtk;
    // Title picture and the hidden triggers of the greeting boxes.
    vcl::TImage* Image1;
    vcl::TLabel* Label1;
    // Menu and dialogs.
    vcl::TMainMenu* MainMenu1;
    vcl::TMenuItem *Datei1, *Speichern1, *Laden1, *Drucken1, *AlsPDFspeichern1, *N1, *Berechnen1, *Neu1,
        *Talente1, *Hilfe1, *ber1, *Hilfe2, *N2, *Exit1;
    vcl::TMenuItem* AlsTextkopieren1;
    // Undo and redo of the sheet's steps, heroes saved or loaded last, sheets
    // that ended runs left behind.
    vcl::TMenuItem *N3, *Rueckgaengig1, *Wiederherstellen1, *N4, *ZuletztGeoeffnet1, *ZuletztBearbeitet1;
    // Earlier versions of the sheet's file, kept by each save that replaced it.
    vcl::TMenuItem* FruehereFassungen1;
    vcl::TSaveDialog SaveDialog1;
    vcl::TOpenDialog OpenDialog1;
    vcl::TSaveDialog SaveDialog2; // "Als &PDF speichern..."
    // The caption the window definition gives.
    static constexpr const char* kCaption = "Kelderon - Vuravurivuvuv";

    // Event handlers.
    void FormCreate();
    void Button1Click();  // "Werte...": roll
    void Button2Click();  // "Berechnen"
    void Button4Click();  // "Neu"
    void Button5Click();  // greeting box
    void Button6Click();  // credit box
    void heldtkChange();
    void Speichern1Click();
    void Laden1Click();
    // Loads a hero named on the command line or dropped on the window, exactly as
    // "&Laden" does when that name is confirmed in its dialog.
    void OpenHero(const std::string& fileName);
    void Drucken1Click();          // print preview, printing behind it
    void AlsPDFspeichern1Click();  // the sheet as a PDF file
    void AlsTextkopieren1Click();  // the sheet as text on the clipboard
    void Berechnen1Click();
    void Neu1Click();
    void Talente1Click();
    void ber1Click();
    void Hilfe2Click();
    void Exit1Click();

    void Rueckgaengig1Click();
    void Wiederherstellen1Click();
    void ZuletztGeoeffnet1Popup();
    void ZuletztBearbeitet1Popup();
    void FruehereFassungen1Click();
    // At start: a sheet that a run which ended without closing left behind is
    // offered once, in one question; "Ja" brings it back as one step.
    void OfferKeptSheet();

    int32_t runde(double x);

    // The whole sheet as one value: the controls, the working flags, the talent
    // values and the talents window's boxes; and the sheet set back to such a
    // value, without running any change handler.
    kld::SheetState captureState() const;
    void restoreState(const kld::SheetState& state);
    // Starts the sheet's history and journal once every window exists.
    void StartHistory();
    kld::SheetHistory* History() const { return m_history; }
    // The heroes saved or loaded last, newest first, and noting one (also as
    // the file the sheet now holds, and in the desktop's recent files).
    std::vector<std::string> zuletztGeoeffnet() const;
    void notiereHeld(const std::string& fileName);

    // The sheet as data: the controls' texts and selections.
    kld::SheetControls readControls() const;
    // The sheet as printed and copied: the entries and choices as they stand
    // with the derived values the rules give for them, the file it holds, the
    // talents as the talents window would show them.
    kld::print::PrintedSheet printedSheet() const;
    // Writes the sheet back; only controls whose content differs are touched.
    void writeControls(const kld::SheetControls& sheet);
    vcl::TEdit* edit(kld::Edit e) const { return m_edits[static_cast<int>(e)]; }
    vcl::TPanel* panel(kld::Panel p) const { return m_panels[static_cast<int>(p)]; }
    vcl::TComboBox* list(kld::List l) const { return m_lists[static_cast<int>(l)]; }

private:
    // The file the sheet was last loaded from or saved to, and the records it
    // holds: the copied text names that file while the entries are still those.
    void merkeDatei(const std::string& fileName);
    std::string heldDatei() const;
    // The hero's file as the dialogs propose it: the name confirmed last in the
    // open or the save dialog (by "&Laden", "&Speichern", the command line, a
    // drop or "Zuletzt geöffnet"), or "" before either.
    std::string heldVorschlag() const;
    // The title names the hero's file and marks changes since it was loaded or
    // saved ("held.kld[*] - Kelderon - Vuravurivuvuv"); without a file it is
    // the window's own caption.
    void updateTitle();
    std::string m_heldDatei;
    // Each file's sheet as it was when that file was last loaded or saved
    // (an undo may bring back a hero loaded before).
    std::map<std::string, kld::SheetState> m_gespeichert;
    kld::CharRecords m_heldRecords{};
    // While the sheet is not calculated: the "Erst "Berechnen"!" box, the focus
    // on "Berechnen", and false. A save and a copy as text need calculated values.
    bool erstBerechnet();
    // True when the file does not exist yet or the player agrees to replace it.
    bool darfUeberschreiben(const std::string& fileName);
    // The body of "&Laden" for the name the open dialog holds.
    void ladeHeld();
    // A hero's records onto the sheet, with the ZAK hint of its class.
    void zeigeHeld(const kld::CharRecords& records);
    // Keeps what a save is about to replace as an earlier version (`after`: what
    // the save leaves in each file); false when that failed and the player does
    // not want the files replaced all the same. `verlauf` receives the history
    // the files belong to, for fassungVermerken once the save is done.
    bool fassungBehalten(const std::vector<std::string>& files,
                         const std::vector<std::optional<std::string>>& after, std::string& verlauf);
    // Notes what a save wrote, so that the files lead to their history wherever they go.
    void fassungVermerken(const std::string& verlauf, const std::vector<std::optional<std::string>>& geschrieben);
    void buildLayout();
    void buildMenu();
    void buildTabOrder();
    void updateUndoMenu();
    kld::SheetHistory* m_history = nullptr;
    std::string m_stateFolder;
    std::array<vcl::TEdit*, kld::kEditCount> m_edits{};
    std::array<vcl::TPanel*, kld::kPanelCount> m_panels{};
    std::array<vcl::TComboBox*, kld::kListCount> m_lists{};
};

extern TForm1* Form1;

// Unit-level working values of the main window's module.
namespace KldU4 {
extern kld::WorkingValues werte;
extern kld::ClockRandom zufall;
// Where the roll takes its draws: the generator above, or a script in tests.
extern kld::RandomSource* wuerfel;
// The greeting and credit boxes.
void gruss();
void urheber();
} // namespace KldU4
