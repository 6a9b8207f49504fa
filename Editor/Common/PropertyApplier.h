#pragma once
// Writes the value of a property row into an object, by the row's label: a game object, a layer
// or a level graphic. The labels are those of the property pane, compared exactly; a game object's
// are the rows its class declares for its keys (PropertyRows), written through the key. A label
// the object's class does not handle changes nothing. A value the object cannot hold (a float that
// is not finite or beyond the float range, a whole number beyond the range its row accepts, a size
// or count beyond what the level can hold, a value outside the limits its key declares) is refused
// with the reason, and the object stays as it was.

#include "Editor/Common/PropertyValue.h"

#include <string>

namespace Qel {
class Object;
}

class PropertyApplier {
public:
    // The reason when the value is refused, else an empty text (also when no label matched).
    static std::string Apply(Qel::Object* object, const std::string& label, const PropertyValue& value);
    // A refusal as every row words it: the row's label, the value as the user gave it, the reason.
    static std::string Refusal(const std::string& label, const std::string& value, const std::string& why);
};
