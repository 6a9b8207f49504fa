#pragma once
// A copy of an object through its class's reflection: a new instance of the same class with every
// property of the class and its bases copied (read-only and legacy properties aside). The caller
// owns it.

namespace Qel {
class Object;
}

Qel::Object* CloneObject(const Qel::Object& object);
