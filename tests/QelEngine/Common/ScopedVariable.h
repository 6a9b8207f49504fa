#pragma once
// Sets a settings variable of the process for the life of the object, then puts back what it was:
// its value and type, or, for a variable that did not exist, what reading it gave (0 or "").
// Settings variables cannot be removed.

#include "QelEngine/Common/VarManager.h"

#include <optional>
#include <string>
#include <string_view>

namespace QelTest {

class ScopedVariable {
public:
    ScopedVariable(std::string name, int value) : ScopedVariable(Saved{}, std::move(name), true)
    {
        Qel::VarManager::Instance().SetInt(m_name, value);
    }
    ScopedVariable(std::string name, std::string_view value) : ScopedVariable(Saved{}, std::move(name), false)
    {
        Qel::VarManager::Instance().SetString(m_name, value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    ~ScopedVariable()
    {
        Qel::VarManager& vars = Qel::VarManager::Instance();
        if (!m_saved) {
            if (m_setInt)
                vars.SetInt(m_name, 0);
            else
                vars.SetString(m_name, "");
            return;
        }
        switch (m_saved->flags & Qel::VarManager::TypeMask) {
        case Qel::VarManager::TypeInt: vars.SetInt(m_name, m_saved->intValue); break;
        case Qel::VarManager::TypeFloat: vars.SetFloat(m_name, m_saved->floatValue); break;
        default: vars.SetString(m_name, m_saved->textValue); break;
        }
    }

private:
    struct Saved {
    };
    ScopedVariable(Saved, std::string name, bool setInt)
        : m_name(std::move(name)), m_setInt(setInt), m_saved(Qel::VarManager::Instance().FindVariable(m_name, false))
    {
    }

    std::string m_name;
    bool m_setInt;
    std::optional<Qel::VarManager::Variable> m_saved;
};

} // namespace QelTest
