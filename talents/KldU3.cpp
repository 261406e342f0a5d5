#include "talents/KldU3.h"

#include "platform/rtl/datafiles.h"
#include "platform/rtl/intconv.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rawfile.h"
#include "platform/vcl/application.h"
#include "talents/talentlist.h"

TForm3* Form3 = nullptr;

namespace KldU3 {
kld::TalentValues tal;
} // namespace KldU3

namespace {

// Where each group panel stands; its talents follow it row by row.
struct GroupPlace {
    int left, top;
};
constexpr std::array<GroupPlace, kld::kGroupCount> kGroups = {{
    {8, 8}, {8, 152}, {8, 312}, {184, 8}, {184, 184}, {184, 344},
}};

} // namespace

TForm3::TForm3()
{
    Form3 = this;
    KldU3::tal = {};
    SetCaption("Talente");
    SetBorderStyle(vcl::TBorderStyle::Sizeable);
    SetDesignedPosition(468, 121);
    SetOuterSize(350, 568);
    MainMenu1 = new vcl::TMainMenu(this, "MainMenu1");
    Exit1 = MainMenu1->AddCommand("Exit1", "&Exit");
    Exit1->OnClick = [this] { Exit1Click(); };
    // Their names as steps of the sheet to undo: the refill of the boxes when the
    // window is activated, and storing the values.
    vcl::setStepName(this, "Talente anzeigen");
    vcl::setStepName(Exit1, "Talente übernehmen");

    QWidget* c = Client();
    Bevel1 = new vcl::TBevel(c, "Bevel1", 0, 0, 342, 521);
    AlignToClient(Bevel1);
    int first = 1;
    for (size_t g = 0; g < kGroups.size(); ++g) {
        const GroupPlace& grp = kGroups[g];
        const int count = kld::kTalentGroupSizes[g];
        const std::string panelName = "Panel" + std::to_string(g + 1);
        Panel[g] = new vcl::TPanel(c, panelName.c_str(), grp.left, grp.top, 148, 17, vcl::TPanel::Bevel::Raised,
                                   "Talent-Gruppe");
        for (int k = 0; k < count; ++k) {
            const int n = first + k;
            const int top = grp.top + 24 + 16 * k;
            const std::string labelName = "Label" + std::to_string(n);
            const std::string editName = "Edit" + std::to_string(n);
            auto* label = new vcl::TLabel(c, labelName.c_str(), grp.left, top, 121, 13, "weitere Talente...");
            auto* edit = new vcl::TEdit(c, editName.c_str(), grp.left + 128, top, 19, 17, "0");
            edit->SetMaxLength(2);
            // A value from 0 to 99: a sign or a letter is not taken.
            edit->SetDigitsOnly(true);
            // Typed values are the sheet's at once, not only after "&Exit".
            connect(edit, &QLineEdit::textEdited, this, [this] { Uebernehmen(); });
            edit->setAccessibleName(QString::fromStdString(label->Caption()));
            Label[static_cast<size_t>(n - 1)] = label;
            Edit[static_cast<size_t>(n - 1)] = edit;
        }
        first += count;
    }
    for (size_t i = 0; i + 1 < Edit.size(); ++i) setTabOrder(Edit[i], Edit[i + 1]);

    OnCreate = [this] { FormCreate(); };
    OnActivate = [this] { Button1Click(); };
}

void TForm3::FormCreate()
{
    RemoveMaximize();
    // The list in the working folder wins; a program started elsewhere finds the
    // one it came with.
    const std::string listName = kld::nativePath(KldU3::kTalentList);
    kld::FileSource file(kld::dataFilePath(listName, listName));
    kld::LineReader reader(file);
    const kld::TalentCaptions captions = kld::readTalentList(reader);
    for (size_t g = 0; g < Panel.size(); ++g)
        if (captions.groups[g]) Panel[g]->SetCaption(*captions.groups[g]);
    for (size_t n = 0; n < Label.size(); ++n) {
        if (!captions.talents[n]) continue;
        Label[n]->SetCaption(*captions.talents[n]);
        Edit[n]->setAccessibleName(QString::fromStdString(*captions.talents[n]));
    }
}

namespace {

// The value a box's text stands for: its digits (a value set by the program may
// have three); only the low 8 bits are kept.
uint8_t boxValue(const vcl::TEdit* box)
{
    const int32_t v = kld::lenientToInt(box->Text());
    return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
}

} // namespace

void TForm3::Button1Click() { ZeigeWerte(); }

void TForm3::ZeigeWerte()
{
    for (size_t n = 0; n < Edit.size(); ++n) {
        const uint8_t held = KldU3::tal.talgesetzt ? KldU3::tal.talwerte[n] : 0;
        if (boxValue(Edit[n]) != held) Edit[n]->SetText(std::to_string(held));
    }
}

void TForm3::Uebernehmen()
{
    for (size_t n = 0; n < Edit.size(); ++n) KldU3::tal.talwerte[n] = boxValue(Edit[n]);
    KldU3::tal.talgesetzt = true;
}

void TForm3::Exit1Click()
{
    Uebernehmen();
    Close();
}
