/*
 * Checks three kinds of text made for the user: messages that get a full stop where one is needed,
 * the program title taken from the path of the program file, and the German texts of numbered
 * input and output errors. Each kind has its own table and does not depend on the others; the
 * first two share TextCase and its PrintTo.
 */
#include <gtest/gtest.h>

#include "platform/rtl/errors.h"
#include "platform/rtl/paths.h"
#include "../param_print.h"

namespace {

struct TextCase {
    const char* name;
    const char* in;
    const char* out;
};

class ErrorDisplayText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorDisplayText, FullStopOnlyAfterACharacterAboveTheDot)
{
    EXPECT_EQ(kld::errorDisplayText(GetParam().in), GetParam().out);
}

void PrintTo(const TextCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// The rule goes by the code of the last character, not by its kind. '!' is 0x21 and '.' is 0x2E,
// so both stay as they are, while '/' at 0x2F, digits and letters get the full stop. An empty text
// has no last character and comes back empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorDisplayText,
    ::testing::Values(TextCase{"letter", "Datei nicht gefunden", "Datei nicht gefunden."},
                      TextCase{"quote", "'x' ist kein gültiger Integerwert", "'x' ist kein gültiger Integerwert."},
                      TextCase{"fullStop", "Fertig.", "Fertig."},
                      TextCase{"exclamation", "Achtung!", "Achtung!"},  // '!' is below '.'
                      TextCase{"slash", "a/", "a/."},                   // '/' is just above '.'
                      TextCase{"hyphen", "a-", "a-"},                   // '-' is just below '.'
                      TextCase{"digit", "E/A-Fehler 42", "E/A-Fehler 42."},
                      TextCase{"umlaut", "schön", "schön."},
                      TextCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class ProgramTitle : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgramTitle, FromTheProgramFileName) { EXPECT_EQ(kld::programTitle(GetParam().in), GetParam().out); }

// The folder ends at the last slash of either kind and the title at the first dot after it, so
// Kld.Zurez.bin gives Kld. The first letter is made upper case and the others lower case: KLDZUREZ
// becomes Kldzurez.
INSTANTIATE_TEST_SUITE_P(Table, ProgramTitle,
                         ::testing::Values(TextCase{"plain", "/usr/bin/KldZurez", "Kldzurez"},
                                           TextCase{"exe", "C:\\Spiele\\KLDZUREZ.EXE", "Kldzurez"},
                                           TextCase{"firstDot", "/opt/Kld.Zurez.bin", "Kld"},
                                           TextCase{"lowerFirst", "kldZurez", "kldzurez"},
                                           TextCase{"noFolder", "ABC", "Abc"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IoCase {
    const char* name;
    int code;
    const char* text;
};

class IoErrorText : public ::testing::TestWithParam<IoCase> {};

TEST_P(IoErrorText, NumberedGermanTexts)
{
    EXPECT_EQ(kld::ioErrorText(GetParam().code), GetParam().text);
    // The exception has to carry the same text as the lookup, so a handler can show what() without
    // going through the code.
    EXPECT_EQ(std::string(kld::InOutError(GetParam().code).what()), GetParam().text);
}

void PrintTo(const IoCase& row, std::ostream* os) { ::kldtest::printRow(row, os); }
// 42 has no text of its own here and falls back to "E/A-Fehler" followed by the number.
INSTANTIATE_TEST_SUITE_P(Table, IoErrorText,
                         ::testing::Values(IoCase{"notFound", 2, "Datei nicht gefunden"},
                                           IoCase{"missingFolder", 3, "Ungültiger Dateiname"},
                                           IoCase{"tooManyFiles", 4, "Zu viele geöffnete Dateien"},
                                           IoCase{"accessRefused", 5, "Dateizugriff verweigert"},
                                           IoCase{"readPastEnd", 100, "Versuch hinter dem Dateiende zu lesen"},
                                           IoCase{"shortWrite", 101, "Zu wenig Speicherplatz"},
                                           IoCase{"numeric", 106, "Ungültige numerische Eingabe"},
                                           IoCase{"other", 42, "E/A-Fehler 42"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
