/*
 * Builds the main window and moves its contents to and from plain data. The constructor creates
 * the controls, then the menu, then the tab order, each step using pointers the one before has
 * set; start values follow later in FormCreate. The roll, the calculation, the new sheet and the
 * load share one path: readControls takes a copy of the sheet, a rule function changes that copy,
 * and writeControls puts it back. Flags such as whether the sheet is calculated live outside the
 * window in KldU4::werte, and saving and the talents window depend on them.
 */
#include "app/KldU4.h"

#include <QAccessible>
#include <QKeySequence>

#include "sheet/heroclasses.h"
#include "dialogs/KldU.h"
#include "dialogs/KldU5.h"
#include "platform/vcl/application.h"
#include "sheet/calculation.h"
#include "resources/pictures.h"
#include "talents/KldU3.h"

// Null until the constructor's first statement, so code that can run before the window exists has
// to test it.
TForm1* Form1 = nullptr;

namespace KldU4 {
// Shared by the calculation, the roll, the new sheet, the class choice and the file commands,
// which change it in place. It is not part of what readControls returns, so a copy of the controls
// alone does not restore these flags.
kld::WorkingValues werte;
// Starts from the fixed seed 0; FormCreate replaces it with one from the clock. A draw made before
// that would repeat from run to run.
kld::ClockRandom zufall(0);
// Button1Click dereferences this without a test, so it must not be null, and a replacement source
// has to live as long as rolls can happen.
kld::RandomSource* wuerfel = &zufall;
} // namespace KldU4

namespace {

using vcl::TPanel;
constexpr auto kRaised = TPanel::Bevel::Raised;
constexpr auto kLowered = TPanel::Bevel::Lowered;

// The accessible name of a field is the caption of its label, so a screen
// reader reads the sheet; nothing on screen changes for it.
void nameFor(QWidget* field, const std::string& caption)
{
    field->setAccessibleName(QString::fromStdString(caption));
}

} // namespace

TForm1::TForm1()
{
    // Set before any control is built, so that code reached during construction already finds the
    // window through the global.
    Form1 = this;
    KldU4::werte = {};
    SetCaption(kCaption);
    SetBorderStyle(vcl::TBorderStyle::Single);
    SetClientSize(733, 474);
    SetScreenCenter();
    setWindowIcon(kld::res::programIcon());
    buildLayout();
    buildMenu();
    buildTabOrder();
    // Both buttons are created in buildLayout, so these two calls cannot move above it.
    SetDefaultButton(Button2);
    SetCancelButton(Button1);

    // The filter holds a description and a pattern separated by a bar. The chained assignments
    // give the open and the save dialog the same settings, so a hero is looked for where it was
    // saved.
    SaveDialog1.Filter = OpenDialog1.Filter = "Kelderon Database (*.kld)|*.kld";
    SaveDialog1.DefaultExt = OpenDialog1.DefaultExt = "kld";
    SaveDialog1.InitialDir = OpenDialog1.InitialDir = "c:\\kld";
    // The PDF is saved the way the character file is, starting in the same folder.
    SaveDialog2.Filter = "PDF-Dokument (*.pdf)|*.pdf";
    SaveDialog2.DefaultExt = "pdf";
    // Reads the folder set a few lines above, so it has to stay below that assignment.
    SaveDialog2.InitialDir = SaveDialog1.InitialDir;
    // Writing a PDF is no save of the hero: the help text still comes from
    // where it came from before.
    SaveDialog2.NoChangeDir = true;

    // This only registers the handler. FormCreate runs when the form raises OnCreate, by which
    // time the lists it selects entries in have been built.
    OnCreate = [this] { FormCreate(); };
}

void TForm1::buildLayout()
{
    QWidget* c = Client();
    Bevel1 = new vcl::TBevel(c, "Bevel1", 0, 0, 733, 474);

    // A label and the entry field or value panel beside it.
    auto label = [c](const char* name, int x, int y, int w, const std::string& caption) {
        // Labels and value panels are 17 high and entry fields 21, in rows 24 apart. A field
        // starts 64 to the right of its label in the upper blocks: aussl at x 8 is 49 wide and
        // ends at 57, and aussk begins at 72.
        return new vcl::TLabel(c, name, x, y, w, 17, caption);
    };
    auto entry = [c](vcl::TLabel* l, const char* name, int x, int y, int w, const std::string& text) {
        auto* e = new vcl::TEdit(c, name, x, y, w, 21, text);
        // The label may be null, as for the RZ fields, which stand under a shared heading. Such a
        // field gets an empty name here and has to be named separately afterwards.
        nameFor(e, l ? l->Caption() : std::string());
        return e;
    };
    auto value = [c](vcl::TLabel* l, const char* name, int x, int y, int w) {
        auto* p = new TPanel(c, name, x, y, w, 17, kLowered);
        nameFor(p, l ? l->Caption() : std::string());
        return p;
    };

    // "Werte"
    Panel1 = new TPanel(c, "Panel1", 8, 8, 97, 17, kRaised, "Werte");
    // The caption is looked up by the field's enumerator rather than written here, and entry then
    // takes the accessible name from the label, so the two cannot drift apart.
    aussl = label("aussl", 8, 32, 49, kld::caption(kld::Edit::aussk));
    aussk = entry(aussl, "aussk", 72, 32, 33, "12");
    kll = label("kll", 8, 56, 49, kld::caption(kld::Edit::klk));
    klk = entry(kll, "klk", 72, 56, 33, "12");
    weil = label("weil", 8, 80, 49, kld::caption(kld::Edit::weik));
    weik = entry(weil, "weik", 72, 80, 33, "12");
    takl = label("takl", 8, 104, 49, kld::caption(kld::Edit::takk));
    takk = entry(takl, "takk", 72, 104, 33, "12");
    aul = label("aul", 8, 128, 49, kld::caption(kld::Edit::auk));
    auk = entry(aul, "auk", 72, 128, 33, "12");
    kkl = label("kkl", 8, 152, 49, kld::caption(kld::Edit::kkk));
    kkk = entry(kkl, "kkk", 72, 152, 33, "12");
    gel = label("gel", 8, 176, 49, kld::caption(kld::Edit::gek));
    gek = entry(gel, "gek", 72, 176, 33, "12");

    // "Sonstige Werte": three columns of label and field.
    Panel3 = new TPanel(c, "Panel3", 120, 8, 337, 17, kRaised, "Sonstige Werte");
    insl = label("insl", 120, 32, 49, kld::caption(kld::Panel::insk));
    insk = value(insl, "insk", 184, 32, 33);
    ztl = label("ztl", 120, 56, 49, kld::caption(kld::Edit::ztk));
    ztk = entry(ztl, "ztk", 184, 56, 33, "0");
    kfl = label("kfl", 120, 80, 49, kld::caption(kld::Panel::kfk));
    kfk = value(kfl, "kfk", 184, 80, 33);
    zpl = label("zpl", 120, 104, 49, kld::caption(kld::Panel::zpk));
    zpk = value(zpl, "zpk", 184, 104, 33);
    stl = label("stl", 120, 128, 49, kld::caption(kld::Panel::stk));
    stk = value(stl, "stk", 184, 128, 33);
    awl = label("awl", 120, 152, 49, kld::caption(kld::Panel::awk));
    awk = value(awl, "awk", 184, 152, 33);
    vwl = label("vwl", 120, 176, 49, kld::caption(kld::Panel::vwk));
    vwk = value(vwl, "vwk", 184, 176, 33);
    bspl = label("bspl", 240, 32, 49, kld::caption(kld::Panel::bspk));
    bspk = value(bspl, "bspk", 304, 32, 33);
    kkbl = label("kkbl", 240, 56, 49, kld::caption(kld::Panel::kkbk));
    kkbk = value(kkbl, "kkbk", 304, 56, 33);
    vipl = label("vipl", 240, 80, 49, kld::caption(kld::Panel::vipk));
    vipk = value(vipl, "vipk", 304, 80, 33);
    kapl = label("kapl", 240, 104, 49, kld::caption(kld::Panel::kapk));
    kapk = value(kapl, "kapk", 304, 104, 33);
    kappl = label("kappl", 240, 128, 49, kld::caption(kld::Panel::kappk));
    kappk = value(kappl, "kappk", 304, 128, 33);
    mawl = label("mawl", 240, 152, 49, kld::caption(kld::Panel::mawk));
    mawk = value(mawl, "mawk", 304, 152, 33);
    bbel = label("bbel", 240, 176, 49, kld::caption(kld::Edit::bbek));
    bbek = entry(bbel, "bbek", 304, 176, 33, "0");
    bel = label("bel", 360, 32, 49, kld::caption(kld::Panel::bek));
    bek = value(bel, "bek", 424, 32, 33);
    vw2l = label("vw2l", 360, 56, 49, kld::caption(kld::Panel::vw2k));
    vw2k = value(vw2l, "vw2k", 424, 56, 33);
    giwl = label("giwl", 360, 80, 49, kld::caption(kld::Panel::giwk));
    giwk = value(giwl, "giwk", 424, 80, 33);
    mkzl = label("mkzl", 360, 104, 49, kld::caption(kld::Panel::mkzk));
    mkzk = value(mkzl, "mkzk", 424, 104, 33);
    zapl = label("zapl", 360, 128, 49, kld::caption(kld::Panel::zapk));
    zapk = value(zapl, "zapk", 424, 128, 33);
    bazpl = label("bazpl", 360, 152, 49, kld::caption(kld::Panel::bazpk));
    bazpk = value(bazpl, "bazpk", 424, 152, 33);

    // "Körperliche Attribute"
    Panel5 = new TPanel(c, "Panel5", 472, 8, 145, 17, kRaised, "Körperliche Attribute");
    figl = label("figl", 472, 32, 49, kld::caption(kld::List::figc));
    figc = new vcl::TComboBox(c, "figc", 536, 32, 81, 21, kld::listEntries(kld::List::figc), "Normal");
    nameFor(figc, kld::caption(kld::List::figc));
    grol = label("grol", 472, 56, 49, kld::caption(kld::Edit::grok));
    // The start text is a word and not a number, so code that converts the entries has to expect
    // text that does not parse.
    grok = entry(grol, "grok", 536, 56, 81, "Größe");
    gewl = label("gewl", 472, 80, 49, kld::caption(kld::Panel::gewk));
    gewk = value(gewl, "gewk", 536, 80, 81);
    tragl = label("tragl", 472, 104, 49, kld::caption(kld::Panel::tragk));
    tragk = value(tragl, "tragk", 536, 104, 81);
    altl = label("altl", 472, 128, 49, kld::caption(kld::Panel::altk));
    altk = value(altl, "altk", 536, 128, 81);

    // Random class choice.
    Panel6 = new TPanel(c, "Panel6", 472, 152, 145, 17, kRaised, "Klasse zufällig?");
    zufjk = new vcl::TRadioButton(c, "zufjk", 472, 176, 65, 17, "Ja!");
    zufnk = new vcl::TRadioButton(c, "zufnk", 544, 176, 73, 17, "Nein!");
    // Has to happen before buildTabOrder, which reads the checked state to decide which of the two
    // buttons is a tab stop.
    zufjk->SetChecked(true);

    // "Los geht's": the buttons lie on top of the frame as elements of the window.
    GroupBox1 = new vcl::TGroupBox(c, "GroupBox1", 632, 8, 89, 153, "Los geht's", palette().color(QPalette::Dark));
    Button1 = new vcl::TButton(c, "Button1", 640, 24, 73, 33, "Werte...");
    Button2 = new vcl::TButton(c, "Button2", 640, 72, 73, 33, "Berechnen");
    Button4 = new vcl::TButton(c, "Button4", 640, 120, 73, 33, "Neu");
    Button2->setDefault(true);

    // RZ values and their start values.
    Panel2 = new TPanel(c, "Panel2", 8, 216, 153, 17, kRaised, "RZ 1 / 2 / 3 / 4");
    rz1k = value(nullptr, "rz1k", 8, 240, 33);
    rz2k = value(nullptr, "rz2k", 48, 240, 33);
    rz3k = value(nullptr, "rz3k", 88, 240, 33);
    rz4k = value(nullptr, "rz4k", 128, 240, 33);
    Panel10 = new TPanel(c, "Panel10", 8, 264, 153, 17, kRaised, "Anfangs RZ");
    brz1k = entry(nullptr, "brz1k", 8, 288, 33, "0");
    brz2k = entry(nullptr, "brz2k", 48, 288, 33, "0");
    brz3k = entry(nullptr, "brz3k", 88, 288, 33, "0");
    brz4k = entry(nullptr, "brz4k", 128, 288, 33, "0");
    // These fields have no label of their own, so their names come straight from the caption
    // table. The first element spells out std::pair so that the list's type can be deduced; the
    // braced ones after it convert to that type.
    for (auto [w, p] : {std::pair{rz1k, kld::Panel::rz1k}, {rz2k, kld::Panel::rz2k}, {rz3k, kld::Panel::rz3k},
                        {rz4k, kld::Panel::rz4k}})
        nameFor(w, kld::caption(p));
    for (auto [w, e] : {std::pair{brz1k, kld::Edit::brz1k}, {brz2k, kld::Edit::brz2k}, {brz3k, kld::Edit::brz3k},
                        {brz4k, kld::Edit::brz4k}})
        nameFor(w, kld::caption(e));

    // "Familie"
    Panel7 = new TPanel(c, "Panel7", 8, 320, 153, 17, kRaised, "Familie");
    gesl = label("gesl", 8, 344, 41, kld::caption(kld::List::gesk));
    gesk = new vcl::TComboBox(c, "gesk", 64, 344, 97, 21, kld::listEntries(kld::List::gesk), "männlich");
    nameFor(gesk, kld::caption(kld::List::gesk));
    schil = label("schil", 8, 368, 41, kld::caption(kld::List::schik));
    schik = new vcl::TComboBox(c, "schik", 64, 368, 97, 21, kld::listEntries(kld::List::schik), "niederes Volk");
    nameFor(schik, kld::caption(kld::List::schik));
    geldl = label("geldl", 8, 392, 41, kld::caption(kld::Panel::geldk));
    geldk = value(geldl, "geldk", 64, 392, 97);

    // "Boni / Anfangswerte": three columns of label and entry field.
    Panel4 = new TPanel(c, "Panel4", 176, 216, 337, 17, kRaised, "Boni / Anfangswerte");
    bkmzl = label("bkmzl", 176, 240, 49, kld::caption(kld::Edit::bmkzk));
    bmkzk = entry(bkmzl, "bmkzk", 240, 240, 33, "0");
    bstl = label("bstl", 176, 264, 49, kld::caption(kld::Edit::bstk));
    bstk = entry(bstl, "bstk", 240, 264, 33, "0");
    bzpl = label("bzpl", 176, 288, 49, kld::caption(kld::Edit::bzpk));
    bzpk = entry(bzpl, "bzpk", 240, 288, 33, "0");
    binsl = label("binsl", 176, 312, 49, kld::caption(kld::Edit::binsk));
    binsk = entry(binsl, "binsk", 240, 312, 33, "0");
    bbspl = label("bbspl", 176, 336, 49, kld::caption(kld::Edit::bbspk));
    bbspk = entry(bbspl, "bbspk", 240, 336, 33, "0");
    barz1l = label("barz1l", 176, 360, 49, kld::caption(kld::Edit::barz1k));
    barz1k = entry(barz1l, "barz1k", 240, 360, 33, "0");
    barz2l = label("barz2l", 176, 384, 49, kld::caption(kld::Edit::barz2k));
    barz2k = entry(barz2l, "barz2k", 240, 384, 33, "0");
    bkkbl = label("bkkbl", 296, 240, 49, kld::caption(kld::Edit::bkkbk));
    bkkbk = entry(bkkbl, "bkkbk", 360, 240, 33, "0");
    bvipl = label("bvipl", 296, 264, 49, kld::caption(kld::Edit::bvipk));
    bvipk = entry(bvipl, "bvipk", 360, 264, 33, "0");
    Label38 = label("Label38", 296, 288, 49, kld::caption(kld::Edit::bkappk));
    bkappk = entry(Label38, "bkappk", 360, 288, 33, "0");
    bawl = label("bawl", 296, 312, 49, kld::caption(kld::Edit::bawk));
    bawk = entry(bawl, "bawk", 360, 312, 33, "0");
    bvwl = label("bvwl", 296, 336, 49, kld::caption(kld::Edit::bvwk));
    bvwk = entry(bvwl, "bvwk", 360, 336, 33, "0");
    barz3l = label("barz3l", 296, 360, 49, kld::caption(kld::Edit::barz3k));
    barz3k = entry(barz3l, "barz3k", 360, 360, 33, "0");
    barz4l = label("barz4l", 296, 384, 49, kld::caption(kld::Edit::barz4k));
    barz4k = entry(barz4l, "barz4k", 360, 384, 33, "0");
    bkfl = label("bkfl", 416, 240, 49, kld::caption(kld::Edit::bkfk));
    bkfk = entry(bkfl, "bkfk", 480, 240, 33, "0");
    bzapl = label("bzapl", 416, 264, 49, kld::caption(kld::Edit::bzapk));
    bzapk = entry(bzapl, "bzapk", 480, 264, 33, "0");
    bgewl = label("bgewl", 416, 288, 49, kld::caption(kld::Edit::bgewk));
    bgewk = entry(bgewl, "bgewk", 480, 288, 33, "1");
    bgeldl = label("bgeldl", 416, 312, 49, kld::caption(kld::Edit::bgeldk));
    bgeldk = entry(bgeldl, "bgeldk", 480, 312, 33, "0");
    biwl = label("biwl", 416, 336, 49, kld::caption(kld::Edit::biwk));
    biwk = entry(biwl, "biwk", 480, 336, 33, "0");

    // "Klasse des Helden"
    Panel9 = new TPanel(c, "Panel9", 528, 216, 185, 17, kRaised, "Klasse des Helden");
    heldtk = new vcl::TComboBox(c, "heldtk", 528, 240, 185, 21, kld::listEntries(kld::List::heldtk), "Klasse");
    nameFor(heldtk, kld::caption(kld::List::heldtk));
    // A pick updates the ZAK flag, its hint and the class comment at once, without a calculation.
    // A load does not lean on this handler: zeigeHeld sets the flag and the hint itself after
    // writing the controls.
    heldtk->OnChange = [this] { heldtkChange(); };
    vcl::setStepName(heldtk, "Klasse wählen");
    // What a pick in the other lists and a click on a radio button are called as steps.
    vcl::setStepName(figc, "Figur wählen");
    vcl::setStepName(gesk, "Geschlecht wählen");
    vcl::setStepName(schik, "Schicht wählen");
    // Both radio buttons carry the same step name because a click on either one is the same kind
    // of step, a change of the random class choice.
    vcl::setStepName(zufjk, "Klasse zufällig");
    vcl::setStepName(zufnk, "Klasse zufällig");
    zakon = new TPanel(c, "zakon", 528, 272, 185, 17, kRaised, "Hinweis: Zak?");
    Panel11 = new TPanel(c, "Panel11", 528, 296, 185, 17, kRaised, "Kommentar...");

    // Version mark, title picture and the hidden triggers of the greeting boxes.
    Panel8 = new TPanel(c, "Panel8", 8, 450, 73, 17, kRaised, "V. 1. 26.");
    Image1 = new vcl::TImage(c, "Image1", 568, 392, 161, 76);
    Image1->SetPicture(kld::res::titlePicture());
    Image1->setAccessibleName(QStringLiteral("Kelderon"));
    // Calls the handler directly instead of clicking Button5, so the picture works whatever state
    // that button is in.
    Image1->OnClick = [this] { Button5Click(); };
    Label1 = new vcl::TLabel(c, "Label1", 536, 448, 17, 16);
    Label1->OnClick = [this] { Button6Click(); };
    // With a width of 0, and 1 by 1 for the next one, these buttons offer practically nothing to
    // click; the picture and Label1 lead to the same handlers. They are still listed in
    // buildTabOrder, so removing them means changing that list too.
    Button5 = new vcl::TButton(c, "Button5", 113, 464, 0, 25, "Button5");
    Button6 = new vcl::TButton(c, "Button6", 176, 432, 1, 1, "Button6");

    vcl::setStepName(Button1, "Werte würfeln");
    Button1->OnClick = [this] { Button1Click(); };
    Button2->OnClick = [this] { Button2Click(); };
    Button4->OnClick = [this] { Button4Click(); };
    Button5->OnClick = [this] { Button5Click(); };
    Button6->OnClick = [this] { Button6Click(); };

    // The position in this array is the numeric value of the kld::Edit enumerator, which is how
    // edit(), readControls and writeControls find a control. Index 7 is ztk, for instance, so the
    // enumerator with value 7 must be named "ztk". A new field needs the same place in both; a
    // list that is too short compiles and leaves null pointers at the end.
    m_edits = {aussk, klk, weik, takk, auk, kkk, gek, ztk, bbek, grok, brz1k, brz2k, brz3k, brz4k,
               bmkzk, bstk, bzpk, binsk, bbspk, barz1k, barz2k, bkkbk, bvipk, bkappk, bawk, bvwk, barz3k, barz4k,
               bkfk, bzapk, bgewk, bgeldk, biwk};
    // Ordered by kld::Panel, not by place on the screen. The ZAK hint and the class comment come
    // last and belong to the sheet's data, so they are read and written back with the calculated
    // values.
    m_panels = {stk, insk, tragk, kfk, zpk, rz1k, rz2k, rz3k, rz4k, vipk, kappk, awk, vwk, kapk,
                bek, giwk, zapk, mkzk, bspk, kkbk, vw2k, mawk, gewk, geldk, bazpk, altk, zakon, Panel11};
    // The order has to match kld::List. Unlike the two arrays above, this one is not covered by
    // the assertions below, so a swap here would go unnoticed.
    m_lists = {figc, gesk, schik, heldtk};
    // Compares each control's object name with the name of the enumerator at its index, which
    // catches a wrong order at start. Q_ASSERT is compiled out of release builds, so run a debug
    // build after changing either list.
    for (size_t i = 0; i < m_edits.size(); ++i)
        Q_ASSERT(m_edits[i]->objectName() == QLatin1String(kld::name(static_cast<kld::Edit>(i))));
    for (size_t i = 0; i < m_panels.size(); ++i)
        Q_ASSERT(m_panels[i]->objectName() == QLatin1String(kld::name(static_cast<kld::Panel>(i))));
}

void TForm1::buildMenu()
{
    MainMenu1 = new vcl::TMainMenu(this, "MainMenu1");
    Datei1 = MainMenu1->AddSubmenu("Datei1", "&Datei");
    // With a parent item as first argument the entry goes into that submenu; without one, as for
    // Talente1, it goes on the menu bar. The ampersand marks the access key, and the caption "-"
    // stands for a dividing line.
    Speichern1 = MainMenu1->AddCommand(Datei1, "Speichern1", "&Speichern");
    Laden1 = MainMenu1->AddCommand(Datei1, "Laden1", "&Laden");
    Drucken1 = MainMenu1->AddCommand(Datei1, "Drucken1", "&Drucken...");
    AlsPDFspeichern1 = MainMenu1->AddCommand(Datei1, "AlsPDFspeichern1", "Als &PDF speichern...");
    AlsTextkopieren1 = MainMenu1->AddCommand(Datei1, "AlsTextkopieren1", "Als &Text kopieren");
    N1 = MainMenu1->AddCommand(Datei1, "N1", "-");
    Berechnen1 = MainMenu1->AddCommand(Datei1, "Berechnen1", "&Berechnen");
    Neu1 = MainMenu1->AddCommand(Datei1, "Neu1", "&Neu");
    Talente1 = MainMenu1->AddCommand("Talente1", "&Talente");
    Hilfe1 = MainMenu1->AddSubmenu("Hilfe1", "&Hilfe");
    ber1 = MainMenu1->AddCommand(Hilfe1, "ber1", "Ü&ber...");
    Hilfe2 = MainMenu1->AddCommand(Hilfe1, "Hilfe2", "H&ilfe");
    N2 = MainMenu1->AddSeparator("N2");
    Exit1 = MainMenu1->AddCommand("Exit1", "&Exit");
    // Back in the Datei submenu: the parent argument decides where this goes, although the bar
    // entries were added in between.
    N3 = MainMenu1->AddCommand(Datei1, "N3", "-");
    Rueckgaengig1 = MainMenu1->AddCommand(Datei1, "Rueckgaengig1", "&Rückgängig");
    Wiederherstellen1 = MainMenu1->AddCommand(Datei1, "Wiederherstellen1", "&Wiederherstellen");
    N4 = MainMenu1->AddCommand(Datei1, "N4", "-");
    ZuletztGeoeffnet1 = MainMenu1->AddSubmenu(Datei1, "ZuletztGeoeffnet1", "Zuletzt &geöffnet");
    ZuletztBearbeitet1 = MainMenu1->AddSubmenu(Datei1, "ZuletztBearbeitet1", "&Zuletzt bearbeitet");
    FruehereFassungen1 = MainMenu1->AddCommand(Datei1, "FruehereFassungen1", "Frühere &Fassungen...");
    // The desktop's keys for the commands every program has; the menu shows them.
    Speichern1->Action()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Laden1->Action()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Drucken1->Action()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Exit1->Action()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Hilfe2->Action()->setShortcut(QKeySequence(Qt::Key_F1));
    Rueckgaengig1->Action()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Two keys for redo, as desktops differ. Qt treats the first in the list as the primary one,
    // and that is the one a menu displays.
    Wiederherstellen1->Action()->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // A window just built has no step to undo or redo, so both entries start disabled.
    Rueckgaengig1->Action()->setEnabled(false);
    Wiederherstellen1->Action()->setEnabled(false);
    // What each entry that changes the sheet is called as a step to undo.
    vcl::setStepName(ZuletztGeoeffnet1, "Laden");
    vcl::setStepName(ZuletztBearbeitet1, "Bogen zurückholen");
    vcl::setStepName(FruehereFassungen1, "Frühere Fassung");

    Speichern1->OnClick = [this] { Speichern1Click(); };
    Laden1->OnClick = [this] { Laden1Click(); };
    Drucken1->OnClick = [this] { Drucken1Click(); };
    AlsPDFspeichern1->OnClick = [this] { AlsPDFspeichern1Click(); };
    AlsTextkopieren1->OnClick = [this] { AlsTextkopieren1Click(); };
    Berechnen1->OnClick = [this] { Berechnen1Click(); };
    Neu1->OnClick = [this] { Neu1Click(); };
    Talente1->OnClick = [this] { Talente1Click(); };
    ber1->OnClick = [this] { ber1Click(); };
    Hilfe2->OnClick = [this] { Hilfe2Click(); };
    Exit1->OnClick = [this] { Exit1Click(); };
    Rueckgaengig1->OnClick = [this] { Rueckgaengig1Click(); };
    Wiederherstellen1->OnClick = [this] { Wiederherstellen1Click(); };
    // These two submenus react to being opened rather than to a click, so their entries can be
    // brought up to date at that moment.
    ZuletztGeoeffnet1->OnPopup = [this] { ZuletztGeoeffnet1Popup(); };
    ZuletztBearbeitet1->OnPopup = [this] { ZuletztBearbeitet1Popup(); };
    FruehereFassungen1->OnClick = [this] { FruehereFassungen1Click(); };
}

void TForm1::buildTabOrder()
{
    // Follows the eye, not the order of m_edits: the bonus block runs row by row, so bmkzk, bkkbk
    // and bkfk at y 240 come before bstk at y 264. The barz fields then go by number, and zufnk
    // stands at the very end, away from zufjk.
    const std::vector<QWidget*> order = {
        aussk, klk, weik, takk, auk, kkk, gek, ztk, bbek, figc, grok, brz1k, brz2k, brz3k, brz4k,
        bmkzk, bkkbk, bkfk, bstk, bvipk, bzapk, bzpk, bkappk, bgewk, binsk, bawk, bgeldk, bbspk, bvwk, biwk,
        barz1k, barz2k, barz3k, barz4k, gesk, schik, heldtk, zufjk, Button1, Button2, Button4, Button5, Button6,
        zufnk};
    // Qt files a widget that takes no focus elsewhere in the chain, so both radio
    // buttons take part while the chain is built; then only the selected one
    // stays a tab stop.
    zufjk->setFocusPolicy(Qt::StrongFocus);
    zufnk->setFocusPolicy(Qt::StrongFocus);
    // Links neighbours from front to back, which Qt needs because each call places the second
    // widget right after the first. The 44 widgets give 43 calls. Writing the test as i + 1 < size
    // avoids the unsigned wrap that size - 1 would give for an empty list.
    for (size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
    // buildLayout checked "Ja!", so at this point zufjk becomes the tab stop and zufnk gets no
    // focus policy.
    zufjk->setFocusPolicy(zufjk->Checked() ? Qt::StrongFocus : Qt::NoFocus);
    zufnk->setFocusPolicy(zufnk->Checked() ? Qt::StrongFocus : Qt::NoFocus);
    // Everything else is no tab stop.
    for (QWidget* w : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(Image1)}) w->setFocusPolicy(Qt::NoFocus);
    // Puts the cursor in the first field of the chain, so typing and tabbing start at the top
    // left.
    aussk->setFocus(Qt::OtherFocusReason);
}

void TForm1::FormCreate()
{
    // Affects rolls only while wuerfel still points to this generator; a source put in its place
    // keeps its own sequence.
    KldU4::zufall.seedFromClock();
    // While this is false, erstBerechnet refuses a save and sends the focus to "Berechnen". A load
    // or a version brought back sets it to true.
    KldU4::werte.berechnet = false;
    // Together with talgesetzt below this decides whether a save writes a talent file: with both
    // false, the hero is saved without one, and a talent file already beside it is removed.
    KldU4::werte.talente = false;
    KldU3::tal.talgesetzt = false;
    // Only these two lists get an index here; schik and heldtk keep what buildLayout gave them.
    figc->SetItemIndex(1);
    gesk->SetItemIndex(0);
    RemoveMaximize();
}

int32_t TForm1::runde(double x) { return kld::runde(x); }

kld::SheetControls TForm1::readControls() const
{
    // The result is a copy, so a caller can change it freely and nothing on screen moves until
    // writeControls. The counts bound the loops, which rely on the arrays having been filled in
    // enumerator order.
    kld::SheetControls s;
    for (int i = 0; i < kld::kEditCount; ++i) s.edits[i] = m_edits[i]->Text();
    for (int i = 0; i < kld::kPanelCount; ++i) s.panels[i] = m_panels[i]->Caption();
    // Index and text are both kept, because the box can show a text that the index alone does not
    // give back, such as the start text "Klasse".
    for (int i = 0; i < kld::kListCount; ++i) s.lists[i] = {m_lists[i]->ItemIndex(), m_lists[i]->Text()};
    s.zufj = zufjk->Checked();
    return s;
}

void TForm1::writeControls(const kld::SheetControls& s)
{
    for (int i = 0; i < kld::kEditCount; ++i) m_edits[i]->SetText(s.edits[i]);
    for (int i = 0; i < kld::kPanelCount; ++i)
        if (m_panels[i]->Caption() != s.panels[i]) m_panels[i]->SetCaption(s.panels[i]);
    for (int i = 0; i < kld::kListCount; ++i) {
        vcl::TComboBox* box = m_lists[i];
        // The index goes first because selecting an entry also changes the text shown. The text is
        // compared afterwards and set only if it still differs; in the reverse order the selection
        // would overwrite it.
        if (box->ItemIndex() != s.lists[i].index) box->SetItemIndex(s.lists[i].index);
        if (box->Text() != s.lists[i].text) box->SetText(s.lists[i].text);
    }
    // A change is made by checking the button that should be on, leaving the radio group to clear
    // the other. If zufjk is checked and the sheet says false, zufnk is checked.
    if (zufjk->Checked() != s.zufj) (s.zufj ? zufjk : zufnk)->SetChecked(true);
}

// The menu entry presses the button instead of calling its handler, so both ways run through the
// same click.
void TForm1::Berechnen1Click() { Button2->Click(); }
void TForm1::Neu1Click() { Button4->Click(); }
void TForm1::Exit1Click() { Close(); }
// Form2, like Form4 below, is used without a null test, so these windows have to exist before the
// menu can be used.
void TForm1::ber1Click() { Form2->SetVisible(true); }
void TForm1::Hilfe2Click() { Form4->SetVisible(true); }
void TForm1::Button5Click() { KldU4::gruss(); }
void TForm1::Button6Click() { KldU4::urheber(); }

void TForm1::Talente1Click()
{
    // Opening the window is enough to count as having talents: from here on a save writes the
    // talent file too, even if no value was typed.
    KldU4::werte.talente = true;
    // Values that were loaded or set stay. Otherwise leftovers of an earlier hero are zeroed, and
    // this comes before the window is shown so that they do not appear in it.
    if (!KldU3::tal.talgesetzt) KldU3::tal.talwerte.fill(0);
    Form3->SetVisible(true);
}
