#pragma once
// A control's look: a template kept in the application's skin scene, cloned once per control.
// Its timeline markers are the control's states; the control drives them.

#include "QelEngine/Common/Graphic.h"

#include <string>

namespace Qel {

class Visual : public RTTIClass<Visual, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::Visual";
    static void Register();

    Visual();

    // The control class the skin is made for; kept for the scene tools.
    const std::string& GetControlClass() const { return m_controlClass; }
    void SetControlClass(const std::string& name) { m_controlClass = name; }

private:
    std::string m_controlClass;
};

} // namespace Qel
