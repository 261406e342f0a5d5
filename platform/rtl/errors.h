#pragma once
// Errors raised by the run-time layer and the rules. None of them is caught by a
// command: each ends the running command where it happens and reaches the
// error display, which shows what() (UTF-8).
#include <stdexcept>
#include <string>

namespace kld {

// Base of every failure the program reports to the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that the strict whole-number conversion refuses.
class ConvertError : public Error {
public:
    explicit ConvertError(const std::string& offending);
    const std::string& text() const { return m_text; }
private:
    std::string m_text;
};

// An input/output failure with its system error number (2 not found, 3 missing
// folder, 4 too many open files, 5 access refused, 100 read past the end,
// 101 short write, ...). what() is the German text for the number.
class InOutError : public Error {
public:
    explicit InOutError(int code);
    int code() const { return m_code; }
private:
    int m_code;
};

// Any other failure with a message of its own (for example a help file that
// cannot be opened).
class MessageError : public Error {
public:
    using Error::Error;
};

// A system error without a number of its own above (a broken disk, EIO) has
// the code kSystemErrorBase + its errno and is shown as "E/A-Fehler <errno>",
// so that EIO (5) does not read as "Dateizugriff verweigert".
inline constexpr int kSystemErrorBase = 1000;

// The German text for an input/output error number.
std::string ioErrorText(int code);

// Maps a POSIX errno value to the error number the user sees: no access (EACCES,
// EPERM, a read-only file system) is 5, a full disk or quota (ENOSPC, EDQUOT) 101,
// a bad name 3, and any other errno n kSystemErrorBase + n.
int ioCodeFromErrno(int err);

} // namespace kld

namespace kld {

// The text the error display shows for a message: a full stop is appended when
// the last character's code is greater than that of "." (an empty message gets none).
std::string errorDisplayText(const std::string& message);

} // namespace kld
