// The sheet's history on the main window: "Rückgängig" and "Wiederherstellen",
// "Zuletzt geöffnet" and "Zuletzt bearbeitet", the title that names the hero
// and marks unsaved changes, and the folder where the file dialogs start.
#include <QDateTime>

#include "app/KldU4.h"
#include "app/sheethistory.h"
#include "platform/rtl/paths.h"
#include "state/privatefiles.h"
#include "state/recentfiles.h"
#include "state/recentheroes.h"
#include "talents/KldU3.h"

namespace {

// When a journal was last written, as the lists and the question show it.
QString journalTime(int64_t savedAt)
{
    return QDateTime::fromSecsSinceEpoch(savedAt).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// The file type of a character file on the desktop.
constexpr const char* kHeroMimeType = "application/x-kelderon-held";

// The journal keeps the records of the hero's file as the sheet's state holds them.
static_assert(kld::kHeroRecordCount == kld::kRecordCount);

} // namespace

kld::SheetState TForm1::captureState() const
{
    kld::SheetState s;
    s.controls = readControls();
    s.werte = KldU4::werte;
    s.talents = KldU3::tal;
    if (Form3)
        for (size_t n = 0; n < s.talentBoxes.size(); ++n) s.talentBoxes[n] = Form3->Edit[n]->Text();
    s.files.save = {SaveDialog1.FileName, SaveDialog1.ConfirmedAt()};
    s.files.open = {OpenDialog1.FileName, OpenDialog1.ConfirmedAt()};
    s.files.pdf = {SaveDialog2.FileName, SaveDialog2.ConfirmedAt()};
    s.files.hero = m_heldDatei;
    s.files.heroRecords = m_heldRecords;
    return s;
}

void TForm1::restoreState(const kld::SheetState& s)
{
    // Set by the program: no change handler runs.
    writeControls(s.controls);
    KldU4::werte = s.werte;
    KldU3::tal = s.talents;
    if (Form3)
        for (size_t n = 0; n < s.talentBoxes.size(); ++n) Form3->Edit[n]->SetText(s.talentBoxes[n]);
    SaveDialog1.Restore(s.files.save.name, s.files.save.confirmedAt);
    OpenDialog1.Restore(s.files.open.name, s.files.open.confirmedAt);
    SaveDialog2.Restore(s.files.pdf.name, s.files.pdf.confirmedAt);
    m_heldDatei = s.files.hero;
    m_heldRecords = s.files.heroRecords;
}

void TForm1::StartHistory()
{
    m_stateFolder = kld::stateFolder();
    m_history = new kld::SheetHistory(
        this, [this] { return captureState(); }, [this](const kld::SheetState& s) { restoreState(s); },
        QString::fromStdString(m_stateFolder));
    m_history->OnChanged = [this] {
        updateUndoMenu();
        updateTitle();
    };
    // The talents window takes the same keys for undo and redo, and the desktop's
    // keys for saving, loading, printing, the help and the program's end.
    if (Form3)
        Form3->addActions({Rueckgaengig1->Action(), Wiederherstellen1->Action(), Speichern1->Action(),
                           Laden1->Action(), Drucken1->Action(), Hilfe2->Action(), Exit1->Action()});
    // The dialogs start where the hero saved or loaded last is, also in a new run.
    const std::vector<std::string> heroes = zuletztGeoeffnet();
    if (!heroes.empty()) OpenDialog1.HeroFolder = SaveDialog1.HeroFolder = kld::folderOf(heroes.front());
    // In an entry field the same keys and its context menu's entries are the
    // sheet's undo and redo, never the field's own.
    vcl::setUndoCommands(Rueckgaengig1->Action(), Wiederherstellen1->Action());
    updateUndoMenu();
}

void TForm1::updateUndoMenu()
{
    const bool undo = m_history && m_history->canUndo();
    const bool redo = m_history && m_history->canRedo();
    // The entries keep their access keys; an "&" in a step's name is shown as itself.
    const auto step = [](const std::string& name) {
        return QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    Rueckgaengig1->Action()->setEnabled(undo);
    Rueckgaengig1->Action()->setText(undo ? QStringLiteral("&Rückgängig: ") + step(m_history->undoName())
                                          : QStringLiteral("&Rückgängig"));
    Wiederherstellen1->Action()->setEnabled(redo);
    Wiederherstellen1->Action()->setText(redo ? QStringLiteral("&Wiederherstellen: ") + step(m_history->redoName())
                                              : QStringLiteral("&Wiederherstellen"));
}

void TForm1::Rueckgaengig1Click()
{
    if (m_history) m_history->undo();
}

void TForm1::Wiederherstellen1Click()
{
    if (m_history) m_history->redo();
}

std::vector<std::string> TForm1::zuletztGeoeffnet() const { return kld::readRecentHeroes(m_stateFolder); }

void TForm1::notiereHeld(const std::string& fileName)
{
    merkeDatei(fileName);
    m_gespeichert[m_heldDatei] = captureState();
    updateTitle();
    OpenDialog1.HeroFolder = SaveDialog1.HeroFolder = kld::folderOf(kld::absolutePath(fileName));
    const std::string absolute = kld::absolutePath(fileName);
    kld::addRecentlyUsed(absolute, kHeroMimeType);
    // The list is a help: a folder that takes no file costs only the list.
    kld::noteRecentHero(m_stateFolder, absolute);
}

void TForm1::ZuletztGeoeffnet1Popup()
{
    std::vector<vcl::TMenuItem::Entry> entries;
    for (const std::string& hero : zuletztGeoeffnet()) {
        // A hero that has gone since is shown greyed out.
        const bool there = kld::fileExists(hero);
        entries.push_back({hero, there, [this, hero] { OpenHero(hero); }});
    }
    if (entries.empty()) entries.push_back({"(keine)", false, {}});
    ZuletztGeoeffnet1->SetEntries(entries);
}

void TForm1::ZuletztBearbeitet1Popup()
{
    std::vector<vcl::TMenuItem::Entry> entries;
    if (m_history)
        for (const kld::SheetHistory::LeftBehind& sheet : m_history->leftBehind()) {
            const std::string caption =
                journalTime(sheet.record.savedAt).toStdString() + " – " + kld::sheetSummary(sheet.record.state);
            entries.push_back({caption, true, [this, path = sheet.path] {
                                   if (const auto record = kld::SheetHistory::readJournal(path))
                                       restoreState(record->state);
                               }});
        }
    if (entries.empty()) entries.push_back({"(keine)", false, {}});
    ZuletztBearbeitet1->SetEntries(entries);
}

void TForm1::updateTitle()
{
    const QString caption = QString::fromLatin1(kCaption);
    if (m_heldDatei.empty()) {
        setWindowTitle(caption);
        setWindowModified(false);
        return;
    }
    // "[*]" is where Qt marks unsaved changes; one that the file's name holds is
    // shown as it is.
    QString file = QString::fromStdString(kld::baseName(m_heldDatei));
    file.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(file + QStringLiteral("[*] - ") + caption);
    const auto saved = m_gespeichert.find(m_heldDatei);
    const bool unchanged = saved != m_gespeichert.end() && kld::sameSheet(captureState(), saved->second);
    setWindowModified(!unchanged);
}

void TForm1::OfferKeptSheet()
{
    if (!m_history) return;
    const std::optional<kld::SheetHistory::LeftBehind> kept = m_history->leftByCrash();
    if (!kept) return;
    const std::string text = "Kld-Zurez wurde zuletzt nicht ordnungsgemäß beendet. Aufbewahrt ist: " +
                             kld::sheetName(kept->record.state) + ", Stand " +
                             journalTime(kept->record.savedAt).toStdString() +
                             ".\n\nDiesen Bogen wiederherstellen? Mit „Nein“ bleibt er unter Datei → "
                             "„Zuletzt bearbeitet“.";
    if (vcl::Application->MessageBox(text, "Bogen wiederherstellen?", vcl::MsgIcon::Question,
                                     vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes)
        restoreState(kept->record.state);
}
