#include "QelEngine/Common/RTTIClass.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace Qel {

std::string ClassNameFromTypeInfo(const std::type_info& type)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // The tool chain's spelling differs from the registered one in the inline namespace of the
    // standard library and in the blanks between template arguments.
    ReplaceAll(name, "std::__cxx11::", "std::");
    ReplaceAll(name, ", ", ",");
    ReplaceAll(name, "> ", ">");
    return name;
}

namespace Detail {
Object* InstantiateAbstractClass()
{
    QEL_PANIC("Attempt to instantiate abstract class");
}

void CheckOwnClassName(bool own, std::string_view inheritedName)
{
    if (!own)
        QEL_PANIC("A class derived from " + std::string(inheritedName) + " is registered without its own ClassName");
}
} // namespace Detail

} // namespace Qel
