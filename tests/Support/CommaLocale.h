#pragma once
// Test helper: switches the process to a locale whose decimal separator is a comma, so tests can
// show that numbers written and read as text do not follow the C locale. When the system has no
// such locale, one is compiled with localedef into a private folder. Restores "C" on destruction.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace QelTest {

class CommaLocale {
public:
    CommaLocale() : m_active(Select()) {}
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool IsActive() const { return m_active; }

private:
    static bool HasComma()
    {
        const std::lconv* conv = std::localeconv();
        return conv && conv->decimal_point && conv->decimal_point[0] == ',';
    }

    static bool TrySelect(const char* name) { return std::setlocale(LC_ALL, name) && HasComma(); }

    static bool Select()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (TrySelect(name))
                return true;
        }
        // Each test process builds its own copy, so parallel tests do not race on the folder.
        const std::filesystem::path dir =
            std::filesystem::path(testing::TempDir()) / ("qel-comma-locale-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return false;
        ::setenv("LOCPATH", dir.c_str(), 1);
        return TrySelect("de_DE.UTF-8");
    }

    bool m_active;
};

} // namespace QelTest

#define QEL_REQUIRE_COMMA_LOCALE(guard)                                                   \
    QelTest::CommaLocale guard;                                                           \
    if (!guard.IsActive())                                                                \
    GTEST_SKIP() << "no locale with a decimal comma could be selected or built"
