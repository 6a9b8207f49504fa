#pragma once
// An environment variable set, or unset, for a scope, and put back as it was at its end.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace QelTest {

class ScopedEnvironment {
public:
    // Sets the variable to value, or unsets it for a null value.
    ScopedEnvironment(std::string name, const char* value) : m_name(std::move(name))
    {
        if (const char* old = std::getenv(m_name.c_str()))
            m_old = old;
        if (value)
            ::setenv(m_name.c_str(), value, 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace QelTest
