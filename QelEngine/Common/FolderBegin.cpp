/*
 * Makes the opened state a property named "Expanded", described to the tools as a Bool, and
 * registers both bracket classes.
 */
#include "QelEngine/Common/FolderBegin.h"

#include "QelEngine/Common/ClassDescriptor.h"

namespace Qel {

void FolderBegin::Register()
{
    AddProperty<FolderBegin, bool>("Expanded", &FolderBegin::IsExpanded, &FolderBegin::SetExpanded);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor().Property("Bool", "Expanded").Text();
    });
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::FolderBegin);
QEL_REGISTER_CLASS(Qel::FolderEnd);
