#pragma once
// The process-wide table of named settings variables. Each variable keeps an integer, a float and
// a text form; whichever was set last is its type, and the other forms are derived on demand and
// cached. Names are case-insensitive (ASCII).
//
// Every operation takes the table's lock, so the sound library's threads may set variables while
// the main thread reads them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Qel {

namespace Win32 {
class CriticalSection;
}

class VarManager {
public:
    enum Flags : uint32_t {
        IntValid = 0x1,
        FloatValid = 0x2,
        TextValid = 0x4,
        TypeMask = 0xF0,
        TypeInt = 0x10,
        TypeFloat = 0x20,
        TypeText = 0x30,
    };

    struct Variable {
        int32_t intValue = 0;
        float floatValue = 0.0f;
        std::string textValue;
        uint32_t flags = 0;
    };

    // Creates the engine's defaults.
    VarManager();
    virtual ~VarManager();
    VarManager(const VarManager&) = delete;
    VarManager& operator=(const VarManager&) = delete;

    static VarManager& Instance();

    // A copy of the variable's record; nothing when it is missing and create is false. With create
    // true a missing variable is inserted empty (flags 0).
    std::optional<Variable> FindVariable(std::string_view name, bool create);

    // The integer form; 0 when the variable does not exist. A text that is no integer panics.
    int GetInt(std::string_view name);
    // The text form; "" when the variable does not exist.
    std::string GetString(std::string_view name);

    void SetInt(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    void SetString(std::string_view name, std::string_view value);

private:
    Variable* Lookup(std::string_view name, bool create);

    std::unique_ptr<Win32::CriticalSection> m_lock;
    std::map<std::string, Variable> m_variables;
};

} // namespace Qel
