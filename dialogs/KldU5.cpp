#include "dialogs/KldU5.h"

#include <QStyle>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtf/rtfqt.h"
#include "platform/rtl/datafiles.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"

TForm4* Form4 = nullptr;

namespace KldU5 {
std::string verz;
} // namespace KldU5

namespace {

kld::MessageError cannotOpen(const std::string& path)
{
    return kld::MessageError("Datei " + path + " kann nicht geöffnet werden");
}

kld::MessageError loadFailed() { return kld::MessageError("Das Laden des Streams ist mißlungen"); }

class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() { ::close(m_fd); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return m_fd; }
private:
    int m_fd;
};

// Reads the whole help text. Only an ordinary file counts: a folder, a device or
// a pipe of that name cannot be opened (a pipe would otherwise wait for a writer).
// Other programs may go on reading the file meanwhile; keeping writers out, as
// Windows does with a sharing mode, has no counterpart here, but the file is read
// in one go and closed at once.
std::string readHelpText(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw cannotOpen(path);
    const FileHandle file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw cannotOpen(path);
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > KldU5::kMaxHelpBytes) throw loadFailed();

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k == 0) break;
        if (k < 0) {
            if (errno == EINTR) continue;
            throw loadFailed();
        }
        // The file may have grown since it was measured.
        if (static_cast<std::size_t>(k) > KldU5::kMaxHelpBytes - bytes.size()) throw loadFailed();
        bytes.append(buf, static_cast<std::size_t>(k));
    }
    return bytes;
}

} // namespace

TForm4::TForm4()
{
    Form4 = this;
    SetCaption("Hilfe");
    SetBorderStyle(vcl::TBorderStyle::Sizeable);
    SetDesignedPosition(391, 187);
    SetOuterSize(493, 509);
    MainMenu1 = new vcl::TMainMenu(this, "MainMenu1");
    Exit1 = MainMenu1->AddCommand("Exit1", "&Exit");
    Exit1->OnClick = [this] { Exit1Click(); };
    RichEdit1 = new vcl::TRichEdit(Client(), "RichEdit1", 0, 0, Client()->width(), Client()->height());
    AlignToClient(RichEdit1);
    // The help text's height is measured as it is laid out in a text area
    // kld::rtf::kNarrowText wide; the window never makes it narrower.
    setMinimumWidth(static_cast<int>(std::ceil(kld::rtf::kNarrowText)) + 2 * RichEdit1->frameWidth() +
                    RichEdit1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, RichEdit1) + 2);
    RichEdit1->OnEnter = [this] { RichEdit1Enter(); };
}

void TForm4::RichEdit1Enter()
{
    if (m_loadTried) return;
    m_loadTried = true;
    KldU5::verz = kld::currentDir();
    // The name is appended as it stands: in the root folder this gives a doubled
    // separator, which names the same file.
    const std::string path = KldU5::verz + kld::kPathSep + KldU5::kHelpFile;
    // A help text in the working folder wins. After a save or load has moved the
    // working folder to a hero's folder, the one the program came with is still
    // found; when there is none anywhere, the message names the path above.
    RichEdit1->LoadFromBytes(readHelpText(kld::dataFilePath(path, KldU5::kHelpFile)));
}

void TForm4::Exit1Click() { Close(); }
