#pragma once
// One helper's place in the helper dialog: a control the pointer can hover and the focus can
// reach, holding the helper's picture and its upgrade stars as children. The dialog plays its
// markers ("Locked", "Unlocked", "Select", "Direct", "Take", "Click").

#include "QelEngine/Common/SkinnedControl.h"

class HelperSlot : public Qel::RTTIClass<HelperSlot, Qel::SkinnedControl> {
public:
    static constexpr std::string_view ClassName = "HelperSlot";

    HelperSlot();
};
