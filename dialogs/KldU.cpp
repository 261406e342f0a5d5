/*
 * Builds a fixed-size dialog entirely in its constructor, which also publishes the instance
 * through Form2 and attaches the handlers that close it and remove its maximize button.
 */
#include "dialogs/KldU.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
{
    Form2 = this;
    SetCaption("Hilfe zum Kld-Zurez");
    SetBorderStyle(vcl::TBorderStyle::Dialog);
    SetClientSize(249, 280);
    SetDesignedPosition(505, 175);
    SetStayOnTop(true);
    QWidget* c = Client();
    Bevel1 = new vcl::TBevel(c, "Bevel1", 0, 0, 249, 280);
    using vcl::TPanel;
    Panel1 = new TPanel(c, "Panel1", 8, 8, 233, 17, TPanel::Bevel::RaisedDouble, "Kld-Zurez");
    Panel2 = new TPanel(c, "Panel2", 8, 32, 233, 17, TPanel::Bevel::Raised, "von den Kld-Zurez-Entwicklern");
    // Labels share the panels' left edge and width: 8 + 233 = 241, which leaves 8 of the 249
    // client pixels free on the right.
    auto label = [c](const char* name, int y, int h, const char* text) {
        auto* l = new vcl::TLabel(c, name, 8, y, 233, h, text);
        // Rows 16 pixels apart overlap by one pixel (64 + 17 = 81, next label at 80), so an opaque
        // label could paint over its neighbour's edge.
        l->SetTransparent(true);
        return l;
    };
    Label1 = label("Label1", 64, 17, "Für Informationen zu diesem kleinen Proggi ");
    Label2 = label("Label2", 80, 17, "wenden Sie sich bitte an mich. Ich bin unter");
    Label3 = label("Label3", 96, 17, "der folgenden E-Mail Adresse erreichbar:");
    Panel3 = new TPanel(c, "Panel3", 8, 120, 233, 17, TPanel::Bevel::Raised, "kld-zurez@example.org");
    Label4 = label("Label4", 152, 17, "Ihr spielt ein anderes Rollenspiel? Dann");
    Label5 = label("Label5", 168, 13, "meldet Euch bei unserer Spielrunde:");
    Panel4 = new TPanel(c, "Panel4", 8, 192, 233, 17, TPanel::Bevel::Raised, "Die Würfelrunde vom Nebelsee");
    Label6 = label("Label6", 216, 13, "www.example.org/nebelsee");
    Button1 = new vcl::TButton(c, "Button1", 8, 248, 233, 25, "Ok, alles klar!");
    Button1->OnClick = [this] { Button1Click(); };
    // Only stored here; the constructor itself does not run FormCreate.
    OnCreate = [this] { FormCreate(); };
}

void TForm2::FormCreate() { RemoveMaximize(); }

void TForm2::Button1Click() { Close(); }
