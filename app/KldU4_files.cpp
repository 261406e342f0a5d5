// Datei → "&Speichern", "&Laden" and "Frühere &Fassungen..." on the main window.
#include <cerrno>
#include <unistd.h>

#include "app/KldU4.h"
#include "sheet/heroclasses.h"
#include "files/charfile.h"
#include "files/talentfile.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/savefile.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogservice.h"
#include "platform/vcl/filedrop.h"
#include "state/privatefiles.h"
#include "state/versions.h"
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
        kld::FileToSave tkl{kld::talentFileFor(charFile), kld::talentBytesToSave(KldU3::tal), {}};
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
    // Talent values belong to the hero they were loaded with or typed for: a
    // hero loaded with its values is saved with them, open talents window or not.
    const bool mitTalenten = KldU4::werte.talente || KldU3::tal.talgesetzt;
    if (mitTalenten) files.push_back(speichertalente(fileName));
    // What the save leaves in each file of the pair, so that saving an unchanged
    // hero keeps no version of it.
    const std::vector<std::optional<std::string>> after{
        files[0].bytes, mitTalenten ? std::optional<std::string>(files[1].bytes) : std::nullopt};
    std::string verlauf;
    if (!fassungBehalten(kld::heroFiles(fileName), after, verlauf)) return;
    kld::writeFilesAtomically(files);
    // No other hero's talent values stay beside a hero saved without any: they
    // are kept with the version above.
    const std::string talentFile = kld::talentFileFor(fileName);
    if (!mitTalenten && kld::fileExists(talentFile) && ::unlink(talentFile.c_str()) != 0)
        throw kld::InOutError(kld::ioCodeFromErrno(errno));
    fassungVermerken(verlauf, after);
    notiereHeld(fileName);
}

void TForm1::fassungVermerken(const std::string& verlauf, const std::vector<std::optional<std::string>>& geschrieben)
{
    kld::VersionStore(kld::dataFolder()).noteWritten(verlauf, geschrieben);
}

bool TForm1::fassungBehalten(const std::vector<std::string>& files,
                             const std::vector<std::optional<std::string>>& after, std::string& verlauf)
{
    // What the save replaces is kept first. When that fails, the old files stay
    // unless the player, told why, wants them replaced all the same.
    const kld::PrivateWrite kept = kld::VersionStore(kld::dataFolder()).keep(files, after, &verlauf);
    return kept || vcl::Application->MessageBox("Die bisherige Fassung kann nicht aufbewahrt werden: " + kept.reason +
                                                    ". Trotzdem überschreiben?",
                                                "Warnung!", vcl::MsgIcon::Exclamation,
                                                vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes;
}

void TForm1::FruehereFassungen1Click()
{
    const std::string fileName = !m_heldDatei.empty() ? m_heldDatei : SaveDialog1.FileName;
    const std::vector<kld::KeptVersion> versions =
        fileName.empty() ? std::vector<kld::KeptVersion>{} : kld::VersionStore(kld::dataFolder()).list(fileName);
    if (versions.empty()) {
        vcl::Application->MessageBox(fileName.empty() ? std::string("Der Bogen gehört zu keiner Datei.")
                                                      : "Keine früheren Fassungen von " + fileName,
                                     "Frühere Fassungen", vcl::MsgIcon::Information);
        return;
    }
    vcl::ChoiceRequest request{"Frühere Fassungen", "Frühere Fassungen von " + fileName + ", die neueste zuerst:", {}};
    kld::VersionRecord now;
    try {
        now = kld::currentFiles(kld::heroFiles(fileName), 0);
    } catch (const kld::Error&) {
        // A file that cannot be read now differs from every version.
    }
    for (const kld::KeptVersion& v : versions) request.items.push_back(kld::versionLine(v.record, now, fileName));
    const std::optional<size_t> pick = vcl::dialogs().choose(request);
    if (!pick || *pick >= versions.size()) return;
    // A version without a whole hero (kept when the hero's file was missing or
    // short) is refused: nothing on the sheet changes.
    const kld::VersionRecord& chosen = versions[*pick].record;
    if (!kld::holdsHero(chosen)) {
        vcl::Application->MessageBox("Die Fassung Nr. " + std::to_string(*pick + 1) + " enthält keinen Helden.",
                                     "Frühere Fassungen", vcl::MsgIcon::Exclamation);
        return;
    }
    // Onto the sheet as a load brings a hero, as one step to undo; nothing is
    // written until the player saves. The talent values are checked before
    // anything changes.
    const std::vector<kld::VersionFile>& kept = chosen.files;
    kld::TalentValues talents = KldU3::tal;
    if (kept[1].bytes) kld::applyTalentBytes(*kept[1].bytes, talents);
    else talents.talgesetzt = false;
    KldU4::werte.berechnet = true;
    zeigeHeld(kld::bytesToRecords(*kept[0].bytes));
    KldU3::tal = talents;
    if (Form3) Form3->ZeigeWerte();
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
    zeigeHeld(kld::readCharacterFile(fileName));
    kld::loadTalentFile(kld::talentFileFor(fileName), KldU3::tal);
    if (Form3) Form3->ZeigeWerte();
    notiereHeld(fileName);
}

void TForm1::zeigeHeld(const kld::CharRecords& records)
{
    kld::SheetControls sheet = readControls();
    kld::applyRecords(records, sheet, KldU4::werte);
    // The file holds no age: the age panel keeps what it shows, but the age
    // rolled for the sheet before is no longer this hero's (nor printed).
    KldU4::werte.alt = 0;
    writeControls(sheet);
    KldU4::werte.zak = kld::zaktest(heldtk->ItemIndex());
    zakon->SetCaption(kld::zakHint(KldU4::werte.zak));
}
