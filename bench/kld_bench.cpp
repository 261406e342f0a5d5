// Kld-Zurez benchmarks, measured side by side in one run on Qt's offscreen
// platform. Prints ratios against yardsticks measured the same way:
//
//   start   the program's start-up as a whole process (kld_bench_program: the
//           four windows, the talent list, the title picture, the main window
//           until its first paint) against a bare Qt window of the same client
//           size (kld_bench_bare), alternating, several runs each; and the peak
//           memory (max RSS) of both processes. For comparison also the bare
//           window holding one line edit: the price of the font system alone
//   calc    "Berechnen" on a filled sheet: clicks per second through the real
//           handler and through the rules alone
//   help    a 1 MB and a 5 MB rich-text help file loaded into the help window
//           against the same text loaded as plain text
//   pdf     one sheet to PDF: drawn in memory, through "Als PDF speichern..."
//           with the atomic write, and the print preview's drawing
//
// With --against PROGRAM, "start" instead measures this build's start-up
// against another build's kld_bench_program (an earlier release, say), the two
// alternating, each in turn first: the medians of the first paint, the peak
// memory and the processor time, and the medians of the paired ratios.
// --platform NAME starts the programs on another Qt platform than offscreen,
// e.g. "xcb" on the X server of tests/x11/run_x11.sh.
//
// Usage: kld_bench [--runs N] [--against PROGRAM] [--platform NAME] [start] [calc] [help] [pdf]
//        (all four by default)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/KldU4.h"
#include "app/startup.h"
#include "sheet/heroclasses.h"
#include "dialogs/KldU5.h"
#include "platform/rtf/rtfqt.h"
#include "platform/rtf/rtfreader.h"
#include "first_paint.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogservice.h"
#include "print/sheetpainter.h"
#include "sheet/calculation.h"
#include "sheet/sheet.h"
#include "talents/KldU3.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kldbench::monotonicNs;

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

const char* verdict(double value, double goal) { return value <= goal ? "met" : "MISSED"; }

// ---------------------------------------------------------------- start-up

struct ChildRun {
    double wallMs = 0;        // from the start of the process to its end
    double firstPaintMs = 0;  // from the start of the process to the first paint
    double maxRssMb = 0;      // peak resident memory
    double cpuMs = 0;         // processor time, user and system
};

ChildRun runChild(const std::string& exe, const char* arg = nullptr)
{
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Qt's warnings (the offscreen platform has no use for some window hints)
    // go to a file, shown only when the process fails.
    const std::string errFile = (fs::current_path() / "child-stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);

    const long long t0 = monotonicNs();
    setenv("KLD_BENCH_T0", std::to_string(t0).c_str(), 1);
    std::string arg0 = exe;
    std::string arg1 = arg != nullptr ? arg : "";
    char* argv[] = {arg0.data(), arg != nullptr ? arg1.data() : nullptr, nullptr};
    pid_t pid = 0;
    const int err = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (err != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + exe + ": " + std::strerror(err));
    }
    std::string text;
    char buf[256];
    ssize_t k = 0;
    while ((k = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(k));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4");
    const long long t1 = monotonicNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(exe + " did not end normally (status " + std::to_string(status) + "):\n" +
                                 readAll(errFile));

    ChildRun r;
    r.wallMs = static_cast<double>(t1 - t0) / 1e6;
    r.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    const size_t at = text.find("first-paint-ns ");
    if (at == std::string::npos) throw std::runtime_error(exe + " reported no first paint");
    r.firstPaintMs = static_cast<double>(std::atoll(text.c_str() + at + 15)) / 1e6;
    return r;
}

void benchStart(const fs::path& binDir, int runs)
{
    const std::string program = (binDir / "kld_bench_program").string();
    const std::string bare = (binDir / "kld_bench_bare").string();
    const auto runBareWithText = [&] { return runChild(bare, "--line-edit"); };
    // Two rounds that are not counted fill the file cache for all three.
    for (int i = 0; i < 2; ++i) {
        runChild(program);
        runChild(bare);
        runBareWithText();
    }
    std::vector<double> pWall, bWall, tWall, pPaint, bPaint, tPaint, pRss, bRss, tRss;
    std::vector<double> wallRatios, rssRatios, textWallRatios, textRssRatios;
    for (int i = 0; i < runs; ++i) {
        // Alternating, each in turn first, so that a slow spell of the machine
        // hits all alike.
        ChildRun p, b, t;
        switch (i % 3) {
        case 0: p = runChild(program); b = runChild(bare); t = runBareWithText(); break;
        case 1: b = runChild(bare); t = runBareWithText(); p = runChild(program); break;
        default: t = runBareWithText(); p = runChild(program); b = runChild(bare); break;
        }
        pWall.push_back(p.wallMs);
        bWall.push_back(b.wallMs);
        tWall.push_back(t.wallMs);
        pPaint.push_back(p.firstPaintMs);
        bPaint.push_back(b.firstPaintMs);
        tPaint.push_back(t.firstPaintMs);
        pRss.push_back(p.maxRssMb);
        bRss.push_back(b.maxRssMb);
        tRss.push_back(t.maxRssMb);
        wallRatios.push_back(p.wallMs / b.wallMs);
        rssRatios.push_back(p.maxRssMb / b.maxRssMb);
        textWallRatios.push_back(p.wallMs / t.wallMs);
        textRssRatios.push_back(p.maxRssMb / t.maxRssMb);
    }
    const double wallRatio = median(wallRatios);
    const double rssRatio = median(rssRatios);
    std::printf("(a) start-up as whole processes, %d runs each, medians (ratio: median of the paired ratios)\n", runs);
    std::printf("    program %7.1f ms (first paint after %5.1f ms)\n", median(pWall), median(pPaint));
    std::printf("    bare window %7.1f ms (first paint after %5.1f ms)   ratio %.2f  (goal <= 1.30: %s)\n",
                median(bWall), median(bPaint), wallRatio, verdict(wallRatio, 1.30));
    std::printf("    bare window with one line edit %7.1f ms (first paint after %5.1f ms)   ratio %.2f\n",
                median(tWall), median(tPaint), median(textWallRatios));
    std::printf("(b) peak memory (max RSS), the same runs\n");
    std::printf("    program %6.1f MB   bare window %6.1f MB   ratio %.2f  (goal <= 1.25: %s)\n", median(pRss),
                median(bRss), rssRatio, verdict(rssRatio, 1.25));
    std::printf("    bare window with one line edit %6.1f MB   ratio %.2f\n", median(tRss), median(textRssRatios));
}

// This build's start-up against another build's, paired and alternating.
void benchAgainst(const fs::path& binDir, const std::string& other, int runs)
{
    const std::string program = (binDir / "kld_bench_program").string();
    for (int i = 0; i < 2; ++i) {
        runChild(program);
        runChild(other);
    }
    std::vector<double> pPaint, oPaint, pRss, oRss, pCpu, oCpu, paintRatios, rssRatios, cpuRatios;
    for (int i = 0; i < runs; ++i) {
        ChildRun p, o;
        if (i % 2 == 0) {
            p = runChild(program);
            o = runChild(other);
        } else {
            o = runChild(other);
            p = runChild(program);
        }
        pPaint.push_back(p.firstPaintMs);
        oPaint.push_back(o.firstPaintMs);
        pRss.push_back(p.maxRssMb);
        oRss.push_back(o.maxRssMb);
        pCpu.push_back(p.cpuMs);
        oCpu.push_back(o.cpuMs);
        paintRatios.push_back(p.firstPaintMs / o.firstPaintMs);
        rssRatios.push_back(p.maxRssMb / o.maxRssMb);
        cpuRatios.push_back(p.cpuMs / o.cpuMs);
    }
    std::printf("(a) start-up against %s, %d runs each, alternating; medians (ratio: median of the paired ratios)\n",
                other.c_str(), runs);
    std::printf("    first paint  this build %7.1f ms   other %7.1f ms   ratio %.3f  (goal <= 1.00: %s)\n",
                median(pPaint), median(oPaint), median(paintRatios), verdict(median(paintRatios), 1.0));
    std::printf("    peak memory  this build %7.1f MB   other %7.1f MB   ratio %.3f  (goal <= 1.00: %s)\n",
                median(pRss), median(oRss), median(rssRatios), verdict(median(rssRatios), 1.0));
    std::printf("    processor    this build %7.1f ms   other %7.1f ms   ratio %.3f\n", median(pCpu), median(oCpu),
                median(cpuRatios));
}

// ------------------------------------------------------------- calculation

// Answers every message box, and counts them: a filled sheet must raise none.
class CountingDialogs : public vcl::DialogService {
public:
    int boxes = 0;
    vcl::MsgResult messageBox(const vcl::MessageBoxRequest& r) override
    {
        ++boxes;
        std::fprintf(stderr, "unexpected message box: %s\n", r.text.c_str());
        return vcl::MsgResult::Ok;
    }
    std::optional<std::string> fileDialog(const vcl::FileDialogRequest&) override { return std::nullopt; }
    bool printPreview(const vcl::PrintRequest&) override { return false; }
};

// A rolled Barde with bonuses, start values and a height: every step of the
// calculation runs, nothing is missing or out of range.
kld::SheetControls filledSheet()
{
    using kld::Edit;
    using kld::List;
    kld::SheetControls c = kld::startSheet();
    const std::pair<Edit, const char*> values[] = {
        {Edit::aussk, "17"}, {Edit::klk, "14"}, {Edit::weik, "22"}, {Edit::takk, "13"}, {Edit::auk, "18"},
        {Edit::kkk, "16"}, {Edit::gek, "15"}, {Edit::ztk, "25"}, {Edit::bbek, "2"}, {Edit::grok, "176"},
        {Edit::brz1k, "10"}, {Edit::brz2k, "12"}, {Edit::brz3k, "3"}, {Edit::brz4k, "4"}, {Edit::bmkzk, "1"},
        {Edit::bstk, "-1"}, {Edit::bzpk, "1"}, {Edit::bgewk, "5"}, {Edit::bgeldk, "120"}, {Edit::bvwk, "1"},
    };
    for (const auto& [e, text] : values) c[e] = text;
    c.select(List::gesk, 1);
    c.select(List::schik, 2);
    c.select(List::figc, 2);
    c.select(List::heldtk, kld::kBardeIndex);
    return c;
}

// Shows the main window, puts the filled sheet into it with its class's ZAK as
// the user's pick would set it, and clicks "Berechnen".
void showCalculatedSheet(vcl::TApplication& app)
{
    kld::createForms(app);
    Form1->Show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const kld::SheetControls filled = filledSheet();
    Form1->writeControls(filled);
    KldU4::werte.zak = kld::zaktest(filled[kld::List::heldtk].index);
    Form1->Button2Click();
}

// Calls per second of f: batches doubled until one takes 0.2 s, then the
// median of five such batches.
double callsPerSecond(const std::function<void()>& f)
{
    long long batch = 1;
    for (;;) {
        const long long t0 = monotonicNs();
        for (long long i = 0; i < batch; ++i) f();
        if (monotonicNs() - t0 >= 200'000'000LL) break;
        batch *= 2;
    }
    std::vector<double> rates;
    for (int round = 0; round < 5; ++round) {
        const long long t0 = monotonicNs();
        for (long long i = 0; i < batch; ++i) f();
        rates.push_back(static_cast<double>(batch) * 1e9 / static_cast<double>(monotonicNs() - t0));
    }
    return median(rates);
}

void benchCalc()
{
    CountingDialogs dialogs;
    vcl::setDialogService(&dialogs);
    vcl::TApplication app("/usr/bin/KldZurez");
    showCalculatedSheet(app);
    if (dialogs.boxes != 0 || !KldU4::werte.berechnet || Form1->readControls()[kld::Panel::stk].empty())
        throw std::runtime_error("the filled sheet does not calculate");

    const double handler = callsPerSecond([] { Form1->Button2Click(); });

    kld::SheetControls c = filledSheet();
    kld::WorkingValues w = KldU4::werte;
    volatile size_t sink = 0;
    const double rules = callsPerSecond([&] {
        if (kld::calculate(c, w) != kld::CalcResult::Done) std::abort();
        sink = sink + c[kld::Panel::stk].size();
    });
    if (dialogs.boxes != 0) throw std::runtime_error("a message box came up while measuring");

    std::printf("(c) Berechnen on a filled sheet\n");
    std::printf("    through Form1->Button2Click  %10.0f clicks/s  (%.2f us each)\n", handler, 1e6 / handler);
    std::printf("    kld::calculate alone         %10.0f calls/s   (%.2f us each; the handler takes %.1fx)\n", rules,
                1e6 / rules, rules / handler);

    app.DestroyForms();
    vcl::setDialogService(nullptr);
}

// --------------------------------------------------------------------- pdf

// Gives the PDF command its file name, answers Yes, and lets the print preview
// draw its pages once into a PDF writer, the way the preview widget draws them.
class PrintingDialogs : public vcl::DialogService {
public:
    std::string target;
    int boxes = 0;
    vcl::MsgResult messageBox(const vcl::MessageBoxRequest& r) override
    {
        ++boxes;
        std::fprintf(stderr, "unexpected message box: %s\n", r.text.c_str());
        return vcl::MsgResult::Yes;
    }
    std::optional<std::string> fileDialog(const vcl::FileDialogRequest&) override { return target; }
    bool printPreview(const vcl::PrintRequest& r) override
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200); // QPrinter::HighResolution on a PDF printer
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                         QPageLayout::Millimeter));
        r.paint(writer);
        return false;
    }
};

void benchPdf(const fs::path& work)
{
    PrintingDialogs dialogs;
    dialogs.target = (work / "bogen.pdf").string();
    vcl::setDialogService(&dialogs);
    vcl::TApplication app("/usr/bin/KldZurez");
    // A filled, calculated sheet with talent values.
    showCalculatedSheet(app);
    for (size_t i = 0; i < KldU3::tal.talwerte.size(); ++i) KldU3::tal.talwerte[i] = static_cast<uint8_t>(i % 19);
    KldU3::tal.talgesetzt = true;

    size_t pdfBytes = 0;
    const double inMemory = callsPerSecond([&] { pdfBytes = kld::print::sheetPdf(Form1->printedSheet()).size(); });
    const double command = callsPerSecond([&] {
        std::remove(dialogs.target.c_str()); // no overwrite question
        Form1->AlsPDFspeichern1Click();
    });
    const double preview = callsPerSecond([] { Form1->Drucken1Click(); });
    if (dialogs.boxes != 0 || !fs::exists(dialogs.target)) throw std::runtime_error("the PDF command failed");

    // What a user would notice: a tenth of a second.
    const double goalMs = 100.0;
    std::printf("(p) one sheet (2 pages) to PDF, %zu bytes\n", pdfBytes);
    std::printf("    drawn into memory                %8.1f ms each\n", 1e3 / inMemory);
    std::printf("    \"Als PDF speichern...\" command   %8.1f ms each (drawn and written atomically)  goal <= %.0f ms: %s\n",
                1e3 / command, goalMs, verdict(1e3 / command, goalMs));
    std::printf("    \"Drucken...\" preview drawing     %8.1f ms each (1200 dpi printer)  goal <= %.0f ms: %s\n",
                1e3 / preview, goalMs, verdict(1e3 / preview, goalMs));

    app.DestroyForms();
    vcl::setDialogService(nullptr);
}

// --------------------------------------------------------------- help text

// The shipped help text with its body repeated until the file has `size` bytes.
std::string bigRtf(const std::string& shipped, size_t size)
{
    const size_t bodyStart = shipped.find("\\pard");
    const size_t bodyEnd = shipped.rfind('}');
    if (bodyStart == std::string::npos || bodyEnd == std::string::npos || bodyEnd < bodyStart)
        throw std::runtime_error("the shipped help text is not the expected rich text");
    const std::string header = shipped.substr(0, bodyStart);
    const std::string body = shipped.substr(bodyStart, bodyEnd - bodyStart);
    std::string out = header;
    while (out.size() + body.size() < size) out += body;
    out += "}\r\n";
    return out;
}

// How the rows of bigTableRtf carry pictures.
enum class RowPictures {
    Same,       // each row the same small PNG
    None,       // no pictures
    Different,  // each row a PNG of its own bytes
};

// A help text full of table rows with borders, most with a small PNG
// picture, until the file has `size` bytes; a paragraph after every
// `rowsPerTable` rows ends the table (0: one table for the whole file).
std::string bigTableRtf(size_t size, int rowsPerTable, RowPictures pictures)
{
    // A 2 x 1 pixel PNG.
    const std::string png =
        "89504e470d0a1a0a0000000d4948445200000002000000010803000000c3fc8fb800000003504c54453060c07d"
        "88715d0000000b4944415408d763606000000003000120d594c70000000049454e44ae426082";
    const std::string head =
        "\\trowd\\trgaph70\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw15"
        "\\clbrdrr\\brdrs\\brdrw15\\clvertalc\\cellx2000\\clbrdrt\\brdrs\\brdrw15\\clbrdrb\\brdrs"
        "\\brdrw15\\clbrdrr\\brdrs\\brdrw15\\cellx4500\\pard\\intbl\\ql Mut und Klugheit ";
    const std::string tail = "\\cell\\pard\\intbl\\qr {\\b 12} Punkte\\cell\\row\r\n";
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\r\n";
    int rows = 0;
    unsigned serial = 0;
    std::string row;
    while (true) {
        row = head;
        if (pictures != RowPictures::None) {
            row += "{\\pict\\pngblip\\picw2\\pich1\\picwgoal300\\pichgoal150 " + png;
            // Bytes after the PNG's end make each picture's bytes its own;
            // decoders stop reading at the end.
            if (pictures == RowPictures::Different) {
                char number[9];
                std::snprintf(number, sizeof number, "%08x", serial++);
                row += number;
            }
            row += "}";
        }
        row += tail;
        if (out.size() + row.size() + 40 >= size) break;
        out += row;
        if (rowsPerTable > 0 && ++rows % rowsPerTable == 0) out += "\\pard Zwischen den Tabellen.\\par\r\n";
    }
    out += "\\pard\\par}\r\n";
    return out;
}

// The same text as a plain text file: one line per paragraph.
std::string plainOf(const std::string& rtf)
{
    const kld::rtf::Document d = kld::rtf::parse(rtf);
    std::string out;
    for (const kld::rtf::Paragraph& p : d.paragraphs) {
        out += p.text();
        out += "\r\n";
    }
    return out;
}

// Milliseconds of f, median of `repeats` calls; prepare() runs before each
// call, outside the time.
double medianMs(int repeats, const std::function<void()>& prepare, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        const long long t0 = monotonicNs();
        f();
        ms.push_back(static_cast<double>(monotonicNs() - t0) / 1e6);
    }
    return median(ms);
}

// The help window's own load: the focus enters the text area of a new help
// window for the first time (RichEdit1Enter reads "Update V 1.26.txt" from the
// working folder and fills the text area), until the whole text is in; a long
// text comes in over several turns of the event loop. Median of `repeats`.
double helpWindowLoadMs(const fs::path& work, const std::string& bytes, int repeats)
{
    writeAll(work / KldU5::kHelpFile, bytes);
    std::unique_ptr<TForm4> window;
    const double ms = medianMs(
        repeats,
        [&] {
            window.reset();
            // Hidden: shown, the window would give its text area the focus,
            // and the load would run before the clock starts.
            window = std::make_unique<TForm4>();
            QApplication::processEvents();
        },
        [&] {
            window->RichEdit1Enter();
            while (window->RichEdit1->Loading()) QApplication::processEvents();
        });
    if (window->RichEdit1->document()->isEmpty()) throw std::runtime_error("the help window stayed empty");
    window.reset();
    Form4 = nullptr;
    return ms;
}

void benchHelp(const fs::path& sourceDir, const fs::path& work)
{
    const std::string shipped = readAll(sourceDir / "data" / KldU5::kHelpFile);
    struct Size {
        const char* name;
        size_t target;
        std::string rtf, plain;
        double rtfMs = 0, plainMs = 0;              // the help window's load
        double rtfReadMs = 0, plainReadMs = 0;      // kld::rtf::read alone
        double perMb() const { return rtfMs / (static_cast<double>(rtf.size()) / (1 << 20)); }
    };
    std::vector<Size> sizes(2);
    sizes[0].name = "1 MB";
    sizes[0].target = 1u << 20;
    sizes[1].name = "5 MB";
    sizes[1].target = 5u << 20;
    for (Size& s : sizes) {
        s.rtf = bigRtf(shipped, s.target);
        s.plain = plainOf(s.rtf);
        s.rtfMs = helpWindowLoadMs(work, s.rtf, 5);
        s.plainMs = helpWindowLoadMs(work, s.plain, 5);
        volatile size_t sink = 0;
        s.rtfReadMs = medianMs(5, [] {}, [&] { sink = sink + kld::rtf::read(s.rtf).paragraphs.size(); });
        s.plainReadMs = medianMs(5, [] {}, [&] { sink = sink + kld::rtf::read(s.plain).paragraphs.size(); });
    }
    std::printf("(d) help text loaded into the help window (RichEdit1Enter of a new TForm4), medians of 5\n");
    for (const Size& s : sizes) {
        const double ratio = s.rtfMs / s.plainMs;
        std::printf("    %s  rich text %8zu bytes %7.1f ms   the same text as plain text %8zu bytes %7.1f ms   "
                    "ratio %.2f  (goal <= 3: %s)\n",
                    s.name, s.rtf.size(), s.rtfMs, s.plain.size(), s.plainMs, ratio, verdict(ratio, 3.0));
        std::printf("          of which kld::rtf::read: rich text %7.1f ms, plain text %7.1f ms\n", s.rtfReadMs,
                    s.plainReadMs);
    }
    // Tables and pictures: the same text as plain text, a line per cell.
    const struct {
        const char* name;
        int rowsPerTable;
        RowPictures pictures;
    } tableKinds[] = {{"tables of 50 rows with pictures", 50, RowPictures::Same},
                      {"one table of all rows with pictures", 0, RowPictures::Same},
                      {"one table of all rows without pictures", 0, RowPictures::None},
                      {"one table of all rows, each picture different", 0, RowPictures::Different}};
    for (const auto& kind : tableKinds) {
        const std::string rtf = bigTableRtf(5u << 20, kind.rowsPerTable, kind.pictures);
        const std::string plain = plainOf(rtf);
        const double rtfMs = helpWindowLoadMs(work, rtf, 5);
        const double plainMs = helpWindowLoadMs(work, plain, 5);
        volatile size_t sink = 0;
        const double readMs = medianMs(5, [] {}, [&] { sink = sink + kld::rtf::read(rtf).paragraphs.size(); });
        const kld::rtf::Document doc = kld::rtf::read(rtf);
        const double fillMs = medianMs(5, [] {}, [&] {
            QTextDocument target;
            kld::rtf::fillDocument(target, doc);
            sink = sink + static_cast<size_t>(target.blockCount());
        });
        std::printf("    5 MB  %s: rich text %7.1f ms, the same text as plain text %8zu bytes %7.1f ms   "
                    "ratio %.2f  (goal <= 3: %s)\n",
                    kind.name, rtfMs, plain.size(), plainMs, rtfMs / plainMs, verdict(rtfMs / plainMs, 3.0));
        std::printf("          of which kld::rtf::read %7.1f ms, building the text document %7.1f ms (%zu tables, %zu pictures)\n",
                    readMs, fillMs, doc.tables.size(), doc.pictures.size());
    }
    const double growth = sizes[1].perMb() / sizes[0].perMb();
    std::printf("    linear in size: rich text %.1f ms per MB at 1 MB, %.1f ms per MB at 5 MB (x%.2f; goal: about 1)\n",
                sizes[0].perMb(), sizes[1].perMb(), growth);
}

// The offscreen platform warns about window hints it cannot pass on; that says
// nothing about the program.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    qt_message_output(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    std::string against;
    std::string platform = "offscreen";
    std::set<std::string> parts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--against" && i + 1 < argc) {
            against = fs::absolute(argv[++i]).string();
        } else if (a == "--platform" && i + 1 < argc) {
            platform = argv[++i];
        } else if (a == "start" || a == "calc" || a == "help" || a == "pdf") {
            parts.insert(a);
        } else {
            std::fprintf(stderr, "usage: kld_bench [--runs N] [--against PROGRAM] [--platform NAME] [start] [calc] "
                                 "[help] [pdf]\n");
            return 2;
        }
    }
    if (parts.empty()) parts = {"start", "calc", "help", "pdf"};
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    qInstallMessageHandler(quietHandler);

    try {
        const fs::path binDir = fs::canonical("/proc/self/exe").parent_path();
        const fs::path sourceDir = KLD_SOURCE_DIR;
        // A working folder with the shipped data files, as the program is started in.
        std::string pattern = (fs::temp_directory_path() / "kld-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no working folder");
        const fs::path work = pattern;
        fs::copy(sourceDir / "data", work, fs::copy_options::recursive);
        fs::current_path(work);
        // The sheet's journal and the recent files go into the working folder, not the home.
        setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
        setenv("XDG_DATA_HOME", (work / "share").c_str(), 1);
        // Qt wants a private run-time folder; the same one serves every process.
        if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
            const fs::path runtime = work / "runtime";
            fs::create_directory(runtime);
            fs::permissions(runtime, fs::perms::owner_all);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }

        std::printf("Kld-Zurez benchmarks (Release build, %s platform)\n", platform.c_str());
        if (parts.count("start")) {
            if (against.empty())
                benchStart(binDir, runs);
            else
                benchAgainst(binDir, against, runs);
        }
        if (parts.count("calc") || parts.count("help") || parts.count("pdf")) {
            QApplication qtApp(argc, argv);
            if (parts.count("calc")) benchCalc();
            if (parts.count("help")) benchHelp(sourceDir, work);
            if (parts.count("pdf")) benchPdf(work);
        }
        fs::current_path(sourceDir);
        fs::remove_all(work);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kld_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
