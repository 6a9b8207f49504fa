#pragma once
// The values of every level-file key an object's class declares (its bases' too), taken at one
// moment, and written back. An edit of one row may move other keys (a crusher's look holds its
// distance within the look's reach), so an edit's record keeps all of them before and after. The
// values are kept as the clipboard keeps them, word for word: a float comes back to the bit.

#include <cstdint>
#include <vector>

namespace Qel {
class Object;
class PropertyInfo;
} // namespace Qel

class KeySnapshot {
public:
    explicit KeySnapshot(const Qel::Object& object);

    // Writes back, in the order the keys are declared, each value that differs from the object's;
    // again while a setter moved a value already written back, for a few rounds at most. The
    // object is of the class the snapshot was taken of.
    void Restore(Qel::Object& object) const;

    bool operator==(const KeySnapshot& other) const = default;

private:
    struct Value {
        const Qel::PropertyInfo* key = nullptr;
        std::vector<uint32_t> words;
        bool operator==(const Value& other) const = default;
    };

    static std::vector<uint32_t> WordsOf(const Qel::Object& object, const Qel::PropertyInfo& key);

    std::vector<Value> m_values;
};
