// Ends the program while the help window's text area loads a long text: the
// text is still being read on a thread of its own ("reading"), or read and
// being put in by steps ("building"), when main returns and the program's
// objects and static data go. The program must end cleanly; in the sanitizer
// builds (AddressSanitizer, ThreadSanitizer) nothing may be reported, which
// a table of the reader freed at exit under the reading thread would be.
// Usage: kld_help_quit reading|building
#include <QApplication>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/vcl/richedit.h"

namespace {

// Some 8 MB of rich text with a few control words to a line, which takes the
// reader a while (about 0.1 s, many times that under a sanitizer).
std::string longText()
{
    std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    const std::string line = "\\pard\\sb120\\sa60 {\\b Werte} des Helden {\\i werden} neu berechnet.\\par\n";
    while (text.size() < (8u << 20)) text += line;
    return text + "}";
}

// The text area has begun to put the text in: it has been read, and its
// document (the area's child until it is shown) holds part of it.
bool building(const vcl::TRichEdit& area)
{
    for (const QTextDocument* doc : area.findChildren<QTextDocument*>())
        if (doc != area.document() && doc->characterCount() > 1) return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string phase = argc > 1 ? argv[1] : "";
    if (phase != "reading" && phase != "building") {
        std::fprintf(stderr, "usage: %s reading|building\n", argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vcl::TRichEdit area(nullptr, "RichEdit1", 0, 0, 477, 450);
    area.LoadFromBytes(longText());
    if (!area.Loading()) {
        std::fprintf(stderr, "the text was whole at once, so it was not read on a thread\n");
        return 1;
    }
    if (phase == "building") {
        // Each turn waits for the text area's next timer: the look at the
        // reading, then each step.
        int turn = 0;
        for (; turn < 100'000 && !building(area); ++turn) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!area.Loading() || !building(area)) {
            std::fprintf(stderr, "no step put part of the text in after %d turns\n", turn);
            return 1;
        }
    }
    // The load is under way: the text area and the application go, and the
    // program ends, the reading thread possibly still reading.
    return 0;
}
