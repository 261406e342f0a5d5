/*
 * Translates failures into the numbers and German texts shown to the user. An errno passes through
 * ioCodeFromErrno to become a code, InOutError turns that code into its message with ioErrorText,
 * and errorDisplayText finishes a message for display.
 */
#include "platform/rtl/errors.h"

#include <cerrno>

namespace kld {

ConvertError::ConvertError(const std::string& offending)
    : Error("'" + offending + "' ist kein gültiger Integerwert"), m_text(offending) {}

InOutError::InOutError(int code) : Error(ioErrorText(code)), m_code(code) {}

std::string ioErrorText(int code)
{
    switch (code) {
    case 2: return "Datei nicht gefunden";
    case 3: return "Ungültiger Dateiname";
    case 4: return "Zu viele geöffnete Dateien";
    case 5: return "Dateizugriff verweigert";
    case 100: return "Versuch hinter dem Dateiende zu lesen";
    case 101: return "Zu wenig Speicherplatz";
    case 106: return "Ungültige numerische Eingabe";
    // Takes the base off again: code 1005 shows "E/A-Fehler 5", while an unlisted small code such
    // as 103 shows as it is.
    default: return "E/A-Fehler " + std::to_string(code > kSystemErrorBase ? code - kSystemErrorBase : code);
    }
}

int ioCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return 5;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return 101;
    // An err of zero or below names no system error and is reported as refused access.
    default: return err > 0 ? kSystemErrorBase + err : 5;
    }
}

} // namespace kld

namespace kld {

std::string errorDisplayText(const std::string& message)
{
    if (message.empty()) return message;
    // Find the start of the last UTF-8 character; any byte of a multi-byte
    // character is above '.', so a non-ASCII last character gets the full stop too.
    const auto last = static_cast<unsigned char>(message.back());
    // Compared unsigned, since a plain char may be signed and would put UTF-8 bytes below '.'. "?"
    // (63) gets a full stop, "!" (33) does not.
    if (last > static_cast<unsigned char>('.')) return message + ".";
    return message;
}

} // namespace kld
