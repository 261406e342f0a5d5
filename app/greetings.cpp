// The greeting box behind the title picture and the credit box beside it.
#include "app/KldU4.h"
#include "platform/vcl/application.h"

namespace KldU4 {

void gruss()
{
    vcl::Application->MessageBox(
        "Hallo, neugieriger Held!\n\n"
        "Schön, dass Du hier herumklickst. Wenn Du im Vuravurivuvuv einen Fehler findest, "
        "schreib uns bitte eine E-Mail an kld-zurez@example.org, damit wir ihn beheben können.\n\n"
        "Viel Spaß beim Würfeln!",
        "Ein kleiner Gruß am Rande", vcl::MsgIcon::Exclamation);
}

void urheber()
{
    vcl::Application->MessageBox("Kld-Zurez wurde von den Kld-Zurez-Entwicklern gemacht.", "Urheber",
                                 vcl::MsgIcon::Exclamation);
}

} // namespace KldU4
