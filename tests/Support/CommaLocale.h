#pragma once
// Test helper: switches the process to a locale whose decimal separator is a comma, so tests can
// show that numbers written and read as text do not follow the C locale. When the system has no
// such locale, the one the build compiled into its own folder is used (tests/CMakeLists.txt); only
// when that is missing too is one compiled here, once per process. Restores "C" and LOCPATH on
// destruction.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace QelTest {

class CommaLocale {
public:
    CommaLocale() : m_active(Select()) {}
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        if (m_oldLocPath)
            ::setenv("LOCPATH", m_oldLocPath->c_str(), 1);
        else if (m_setLocPath)
            ::unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool IsActive() const { return m_active; }

private:
    static constexpr const char* LocaleName = "de_DE.UTF-8";

    static bool HasComma()
    {
        const std::lconv* conv = std::localeconv();
        return conv && conv->decimal_point && conv->decimal_point[0] == ',';
    }

    static bool TrySelect(const char* name) { return std::setlocale(LC_ALL, name) && HasComma(); }

    static bool HasLocale(const std::filesystem::path& folder)
    {
        std::error_code ec;
        return std::filesystem::exists(folder / LocaleName / "LC_NUMERIC", ec);
    }

    // Compiling a locale takes seconds, so a process does it at most once, and removes its copy
    // when it ends (the loaded locale stays mapped).
    class PrivateCopy {
    public:
        PrivateCopy()
        {
            std::error_code ec;
            const std::filesystem::path dir =
                std::filesystem::path(testing::TempDir()) / ("qel-comma-locale-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir, ec);
            const std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / LocaleName).string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != -1 && HasLocale(dir))
                m_folder = dir;
            else
                std::filesystem::remove_all(dir, ec);
        }
        ~PrivateCopy()
        {
            std::error_code ec;
            if (!m_folder.empty())
                std::filesystem::remove_all(m_folder, ec);
        }
        const std::filesystem::path& Folder() const { return m_folder; }

    private:
        std::filesystem::path m_folder;
    };

    static std::filesystem::path Folder()
    {
#ifdef QEL_TEST_LOCALE_DIR
        if (HasLocale(QEL_TEST_LOCALE_DIR))
            return QEL_TEST_LOCALE_DIR;
#endif
        static const PrivateCopy copy;
        return copy.Folder();
    }

    bool Select()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (TrySelect(name))
                return true;
        }
        const std::filesystem::path folder = Folder();
        if (folder.empty())
            return false;
        if (const char* old = std::getenv("LOCPATH"))
            m_oldLocPath = old;
        ::setenv("LOCPATH", folder.c_str(), 1);
        m_setLocPath = true;
        return TrySelect(LocaleName);
    }

    std::optional<std::string> m_oldLocPath;
    bool m_setLocPath = false;
    bool m_active;
};

} // namespace QelTest

#define QEL_REQUIRE_COMMA_LOCALE(guard)                                                   \
    QelTest::CommaLocale guard;                                                           \
    if (!guard.IsActive())                                                                \
    GTEST_SKIP() << "no locale with a decimal comma could be selected or built"
