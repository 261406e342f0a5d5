// The desktop's base folders ($XDG_STATE_HOME, $XDG_DATA_HOME, ...), which the
// journal and the recent files share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/rtl/paths.h"

namespace {

struct XdgRow {
    const char* name;
    const char* value;  // nullptr: unset
    const char* home;
    std::string expected;
};

// An unset, an empty and a relative value must all end in the same fallback below the home folder.
// The last row checks that a home folder ending in a slash does not give a doubled one.
const XdgRow kRows[] = {
    {"absolute", "/var/zustand", "/home/alrik", "/var/zustand"},
    {"unset", nullptr, "/home/alrik", "/home/alrik/.local/state"},
    {"empty", "", "/home/alrik", "/home/alrik/.local/state"},
    {"relativeCountsAsUnset", "zustand", "/home/alrik", "/home/alrik/.local/state"},
    {"homeWithSlash", nullptr, "/home/alrik/", "/home/alrik/.local/state"},
};

class XdgFolder : public ::testing::TestWithParam<XdgRow> {
protected:
    void SetUp() override
    {
        // The old values are copied into strings before the test calls setenv, which may
        // invalidate what getenv returned. std::nullopt keeps "was unset" apart from "was empty".
        for (const char* v : {"XDG_STATE_HOME", "HOME"})
            if (const char* old = std::getenv(v)) m_old.emplace_back(v, old);
            else m_old.emplace_back(v, std::nullopt);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so later tests would see this row's
        // folders without this. A variable that was unset is removed again, not set to "".
        for (const auto& [name, value] : m_old)
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> m_old;
};

TEST_P(XdgFolder, AbsoluteValueOrBelowTheHomeFolder)
{
    const XdgRow& row = GetParam();
    if (row.value) setenv("XDG_STATE_HOME", row.value, 1);
    else unsetenv("XDG_STATE_HOME");
    setenv("HOME", row.home, 1);
    EXPECT_EQ(kld::xdgBaseFolder("XDG_STATE_HOME", ".local/state"), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, XdgFolder, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
