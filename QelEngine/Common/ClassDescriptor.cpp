/*
 * Collects property entries as text and wraps them in a class header whose name is left as a
 * placeholder, which ClassInfo fills in.
 */
#include "QelEngine/Common/ClassDescriptor.h"

namespace Qel {

ClassDescriptor& ClassDescriptor::Property(const std::string& kind, const std::string& name,
                                           const std::string& attributes)
{
    m_properties += "\t\t'Metadata::" + kind + "Property' { Name '" + name + "' ";
    // Attributes go in verbatim, so values that need quotes must bring their own.
    if (!attributes.empty())
        m_properties += attributes + " ";
    m_properties += "}";
    return *this;
}

std::string ClassDescriptor::Text() const
{
    std::string text = "'Metadata::Class' {\tName '$CLASS_NAME$'";
    if (!m_properties.empty())
        text += "\tProperties [" + m_properties + "\t]";
    return text + "}";
}

} // namespace Qel
