/*
 * Stores named settings as integer, float or text and converts between the forms on demand. A
 * setter fixes the variable's type and marks just that form valid; GetInt and GetString return a
 * valid form at once, or else convert from the type, store the result and set its valid bit. Since
 * every setter replaces the whole flag word, conversions from before a change are not returned.
 * One lock guards the map, and Lookup expects its caller to hold it.
 */
#include "QelEngine/Common/VarManager.h"

#include "QelEngine/Common/CoreUtils.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Platforms/Win32/Win32CriticalSection.h"

#include <cmath>

namespace Qel {

namespace {

// floor(value + 0.5), held inside the int range (NaN gives 0).
int RoundToInt(float value)
{
    // The sum is made in double, so a float just below 0.5 does not round up to 1. Halves go
    // upward: 2.5 gives 3 and -2.5 gives -2.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (!(rounded == rounded))
        return 0;
    // The limits are tested before the cast, because converting an out-of-range double to int is
    // undefined.
    if (rounded <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (rounded >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int>(rounded);
}

} // namespace

// The lock must exist before the body runs, as the setters take it.
VarManager::VarManager() : m_lock(std::make_unique<Win32::CriticalSection>())
{
    SetString("CompanyName", "Company name");
    SetString("ProductName", "QelBox");
    SetString("ProductVersion", "1.00");
    SetInt("RenderWidth", 800);
    SetInt("RenderHeight", 600);
    SetInt("Fullscreen", 0);
}

VarManager::~VarManager() = default;

VarManager& VarManager::Instance()
{
    return Singleton<VarManager>::Instance();
}

VarManager::Variable* VarManager::Lookup(std::string_view name, bool create)
{
    // Keys are upper-cased, so "RenderWidth" and "renderwidth" name the same variable.
    std::string key = ToUpper(name);
    auto it = m_variables.find(key);
    if (it != m_variables.end())
        return &it->second;
    if (!create)
        return nullptr;
    return &m_variables.emplace(std::move(key), Variable{}).first->second;
}

std::optional<VarManager::Variable> VarManager::FindVariable(std::string_view name, bool create)
{
    LockGuard guard(*m_lock);
    if (const Variable* v = Lookup(name, create))
        return *v;
    return std::nullopt;
}

int VarManager::GetInt(std::string_view name)
{
    // Failures are reported after the lock is released, so the fatal path may read settings.
    bool untyped = false;
    std::optional<std::string> unparsable;
    {
        LockGuard guard(*m_lock);
        Variable* v = Lookup(name, false);
        if (!v)
            return 0;
        if (v->flags & IntValid)
            return v->intValue;
        switch (v->flags & TypeMask) {
        case TypeFloat:
            v->intValue = RoundToInt(v->floatValue);
            // The bit is added and the type stays float, so GetString still converts from the
            // float: 2.5 reads as 3 here and as "2.500000" there.
            v->flags |= IntValid;
            return v->intValue;
        case TypeText: {
            int parsed = 0;
            if (ParseInt(v->textValue, parsed)) {
                v->intValue = parsed;
                v->flags |= IntValid;
                return parsed;
            }
            // Copied, because the message is built after the lock is released and another thread
            // may have changed the text by then.
            unparsable = v->textValue;
            break;
        }
        default:
            untyped = true;
            break;
        }
    }
    QEL_ASSERT_MSG(!untyped, "settings variable without a type");
    QEL_PANIC(Sprintf("Failed to convert \"%s\" to integer", ShownInMessage(*unparsable).c_str()));
}

std::string VarManager::GetString(std::string_view name)
{
    {
        LockGuard guard(*m_lock);
        Variable* v = Lookup(name, false);
        if (!v)
            return {};
        if (v->flags & TextValid)
            return v->textValue;
        switch (v->flags & TypeMask) {
        case TypeFloat:
            // An infinity's own text would parse as the integer 0; the largest float parses as the
            // integer form of the infinity does.
            v->textValue = Sprintf("%.6f", static_cast<double>(ClampInfinity(v->floatValue)));
            v->flags |= TextValid;
            return v->textValue;
        case TypeInt:
            v->textValue = Sprintf("%d", v->intValue);
            v->flags |= TextValid;
            return v->textValue;
        default:
            break;
        }
    }
    QEL_ASSERT_MSG(false, "settings variable without a type");
    return {};
}

void VarManager::SetInt(std::string_view name, int value)
{
    LockGuard guard(*m_lock);
    Variable* v = Lookup(name, true);
    QEL_ASSERT(v != nullptr);
    v->intValue = value;
    v->textValue.clear();
    v->flags = TypeInt | IntValid;
}

void VarManager::SetFloat(std::string_view name, float value)
{
    LockGuard guard(*m_lock);
    Variable* v = Lookup(name, true);
    QEL_ASSERT(v != nullptr);
    v->floatValue = value;
    v->textValue.clear();
    v->flags = TypeFloat | FloatValid;
}

void VarManager::SetString(std::string_view name, std::string_view value)
{
    LockGuard guard(*m_lock);
    Variable* v = Lookup(name, true);
    QEL_ASSERT(v != nullptr);
    v->textValue.assign(value);
    // An older integer stays in intValue but loses IntValid, so the next GetInt parses the new
    // text.
    v->flags = TypeText | TextValid;
}

} // namespace Qel
