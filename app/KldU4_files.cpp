// Datei → "&Speichern" and "&Laden" on the main window.
#include "app/KldU4.h"
#include "sheet/heroclasses.h"
#include "files/charfile.h"
#include "files/talentfile.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"
#include "platform/vcl/application.h"
#include "platform/vcl/filedrop.h"
#include "talents/KldU3.h"

void TForm1::Speichern1Click()
{
    // The 37 records of the character file, taken from the controls as they
    // stand. All of them are converted before any file is touched, so a field
    // that holds no whole number leaves the old file as it was.
    const auto speicherwerte = [this] { return kld::recordsFromControls(readControls()); };
    // The talent values file beside the character file. It receives what the
    // talents window would show, so a new character never gets the last one's talents.
    const auto speichertalente = [](const std::string& charFile) {
        kld::FileToSave tkl{kld::talentFileName(charFile), kld::talentBytesToSave(KldU3::tal), {}};
        tkl.options.recordSize = 1;
        return tkl;
    };

    if (!erstBerechnet()) return;
    // After a load (from any place) the dialog proposes the hero's file.
    if (const std::string hero = heldVorschlag(); !hero.empty()) SaveDialog1.FileName = hero;
    if (!SaveDialog1.Execute()) return;
    const std::string fileName = SaveDialog1.FileName;
    if (!darfUeberschreiben(fileName)) return;
    const kld::CharRecords records = speicherwerte();
    // Hero and talent values are one save: both are on the disk before either
    // replaces its old file, so a full disk leaves the old pair as it was.
    std::vector<kld::FileToSave> files{{fileName, kld::recordsToBytes(records), {}}};
    files[0].options.recordSize = 4;
    if (KldU4::werte.talente) files.push_back(speichertalente(fileName));
    kld::writeFilesAtomically(files);
    notiereHeld(fileName);
}

bool TForm1::erstBerechnet()
{
    if (KldU4::werte.berechnet) return true;
    vcl::Application->MessageBox("Erst \"Berechnen\"!", "Warnung", vcl::MsgIcon::Exclamation);
    Button2->SetFocus();
    return false;
}

bool TForm1::darfUeberschreiben(const std::string& fileName)
{
    return !kld::fileExists(fileName) ||
           vcl::Application->MessageBox("Datei überschreiben?", "Warnung!", vcl::MsgIcon::Exclamation,
                                        vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes;
}

void TForm1::Laden1Click()
{
    if (!OpenDialog1.Execute()) return;
    ladeHeld();
}

void TForm1::OpenHero(const std::string& fileName)
{
    if (fileName.empty()) return;
    // A hero named from outside the open dialog (the command line, a drop)
    // that is not there is reported; the sheet, its flags, the open dialog and
    // the working folder stay as they were. A name typed into the open dialog
    // goes on as "&Laden" always did: silently.
    // The desktop may name it by an address: a local file:// address names its
    // file; any other address is a file that is not there.
    const std::optional<std::string> local = vcl::localFileName(fileName);
    const std::string name = local ? OpenDialog1.FullName(*local) : fileName;
    if (!local || !kld::fileExists(name)) {
        vcl::Application->MessageBox("Datei nicht gefunden: " + name, "Warnung", vcl::MsgIcon::Exclamation);
        return;
    }
    OpenDialog1.Confirm(*local);
    ladeHeld();
}

void TForm1::ladeHeld()
{
    KldU4::werte.berechnet = true;
    const std::string fileName = OpenDialog1.FileName;
    if (!kld::fileExists(fileName)) return;
    // The whole file is read before anything is applied: a short file changes nothing.
    const kld::CharRecords records = kld::readCharacterFile(fileName);
    kld::SheetControls sheet = readControls();
    kld::applyRecords(records, sheet, KldU4::werte);
    // The file holds no age: the age panel keeps what it shows, but the age
    // rolled for the sheet before is no longer this hero's (nor printed).
    KldU4::werte.alt = 0;
    writeControls(sheet);
    KldU4::werte.zak = kld::zaktest(heldtk->ItemIndex());
    zakon->SetCaption(kld::zakHint(KldU4::werte.zak));
    kld::loadTalentFile(kld::talentFileName(fileName), KldU3::tal);
    notiereHeld(fileName);
}
