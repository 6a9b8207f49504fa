#pragma once
// The values a level-file key takes, declared beside the key in its keys header, and the one rule
// of every reader of that value:
//
// - a level file (or a clipboard) holding a value outside them is not refused: the key takes the
//   nearest value within them, with a warning naming the class, the key, the file and the line
//   (AddLimitedProperty declares such a key);
// - a checkpoint's field that holds the key's value is refused outside them (StateIo::Require
//   with Holds), so a checkpoint never refuses what a level file let through.
//
// A number is limited to low..high, a position to low..high in each coordinate, a text to a length
// in bytes (cut at a character boundary).

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/PropertyTraits.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

// How a float reads in a message: short where that tells it from its neighbours, else with the
// digits that do, so that a value one step past a limit never reads as the limit itself.
inline std::string ShownFloat(float value)
{
    std::string text = Qel::Sprintf("%g", double(value));
    if (std::strtof(text.c_str(), nullptr) != value)
        text = Qel::Sprintf("%.9g", double(value));
    return text;
}

template <class T>
struct KeyLimits;

template <>
struct KeyLimits<float> {
    float low;
    float high;

    constexpr bool Holds(float value) const { return value >= low && value <= high; }
    constexpr float Nearest(float value) const { return !(value >= low) ? low : value > high ? high : value; }
    std::string Describe(float value) const
    {
        return ShownFloat(value) + " is " + Outside() + ", using " + ShownFloat(Nearest(value));
    }
    // Why a value these limits do not hold is refused.
    std::string Outside() const { return "outside " + ShownFloat(low) + ".." + ShownFloat(high); }
};

template <>
struct KeyLimits<int> {
    int32_t low;
    int32_t high;

    constexpr bool Holds(int32_t value) const { return value >= low && value <= high; }
    constexpr int32_t Nearest(int32_t value) const { return value < low ? low : value > high ? high : value; }
    std::string Describe(int32_t value) const
    {
        return Qel::Sprintf("%d is ", value) + Outside() + Qel::Sprintf(", using %d", Nearest(value));
    }
    std::string Outside() const { return Qel::Sprintf("outside %d..%d", low, high); }
};

// Each coordinate within the same limits.
template <>
struct KeyLimits<Qel::Vector2> {
    KeyLimits<float> coordinate;

    constexpr bool Holds(const Qel::Vector2& value) const
    {
        return coordinate.Holds(value.x) && coordinate.Holds(value.y);
    }
    constexpr Qel::Vector2 Nearest(const Qel::Vector2& value) const
    {
        return {coordinate.Nearest(value.x), coordinate.Nearest(value.y)};
    }
    std::string Describe(const Qel::Vector2& value) const
    {
        const Qel::Vector2 nearest = Nearest(value);
        return "[ " + ShownFloat(value.x) + " " + ShownFloat(value.y) + " ] is " + Outside() + ", using [ " +
               ShownFloat(nearest.x) + " " + ShownFloat(nearest.y) + " ]";
    }
    std::string Outside() const { return coordinate.Outside(); }
};

template <>
struct KeyLimits<std::string> {
    size_t longest;

    bool Holds(const std::string& value) const { return value.size() <= longest; }
    // The longest start of the text that ends at a character boundary (no UTF-8 sequence is cut).
    std::string Nearest(const std::string& value) const
    {
        if (Holds(value))
            return value;
        size_t end = longest;
        while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0u) == 0x80u)
            --end;
        return value.substr(0, end);
    }
    std::string Describe(const std::string& value) const
    {
        return Qel::Sprintf("a text of %zu bytes is longer than %zu, using its first %zu", value.size(), longest,
                            Nearest(value).size());
    }
    std::string Outside() const { return Qel::Sprintf("longer than %zu bytes", longest); }
};

// The types of the keys that may have limits.
template <class T>
concept LimitableKeyType = std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, Qel::Vector2> ||
                           std::is_same_v<T, std::string>;

// The limits of every text key: long enough for any name, goal or description a level holds,
// short enough for the messages that quote it.
inline constexpr KeyLimits<std::string> TextLimits{4096};

// The limits of a float key that names none of its own, and of a checkpoint's float whose field
// names none: no farther from zero than anything the game keeps while it plays (a level's places,
// a timer of eleven days, angles turned round many times), and far enough within the float range
// that what the game makes of them (squares, sums, pixels, whole numbers) stays finite.
inline constexpr KeyLimits<float> FloatLimits{-1.0e6f, 1.0e6f};
inline constexpr KeyLimits<Qel::Vector2> VectorLimits{FloatLimits};

// The limits of a key, whatever its class: whoever writes the key's value (the editor's Properties
// pane) asks them.
template <LimitableKeyType T>
class LimitedKey {
public:
    virtual const KeyLimits<T>& GetLimits() const = 0;

protected:
    ~LimitedKey() = default;
};

// A key whose value a level file gives within the limits (see the top of this file).
template <class C, class T, class G, class S>
class LimitedKeyInfo final : public Qel::ClassPropertyInfo<C, T, G, S>, public LimitedKey<T> {
public:
    LimitedKeyInfo(const std::string& name, const KeyLimits<T>& limits, G getter, S setter)
        : Qel::ClassPropertyInfo<C, T, G, S>(name, std::move(getter), std::move(setter), 0), m_limits(limits)
    {
    }

    void Read(Qel::Object* object, Qel::IArchive& archive) const override
    {
        T value = Qel::PropertyTraits<T>::Read(archive);
        if (!m_limits.Holds(value)) {
            Qel::Warning(archive.DescribeError(object->GetClassInfo()->GetName() + " key " + this->GetName() + ": " +
                                               m_limits.Describe(value)) +
                         "\n");
            value = m_limits.Nearest(value);
        }
        this->SetValue(object, value);
    }

    const KeyLimits<T>& GetLimits() const override { return m_limits; }

private:
    KeyLimits<T> m_limits;
};

// Qel::AddProperty for a key with limits.
template <class C, class T, class G, class S>
void AddLimitedProperty(const std::string& name, const KeyLimits<T>& limits, G getter, S setter)
{
    C::StaticClassInfo().AddProperty(new LimitedKeyInfo<C, T, G, S>(name, limits, getter, setter));
}
