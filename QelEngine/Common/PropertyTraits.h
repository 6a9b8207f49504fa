/*
 * Supplies the static Read, Write and Equal through which TypedPropertyInfo loads, saves and
 * compares a property's value. The value type picks the specialisation at compile time; the
 * primary template takes enumerations and rejects other types. Read has to take in the form that
 * Write puts out, so the two must change together. Equality is exact except for Vector2, which has
 * a tolerance, and wchar_t, which compares only the low 16 bits.
 */
#pragma once
// The text form and the comparison of each property value type. A value type that later code
// adds (skinning weights) specialises PropertyTraits the same way.

#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/EaseParameters.h"
#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/OArchive.h"
#include "QelEngine/Common/RandomPair.h"
#include "QelEngine/Common/Range.h"
#include "QelEngine/Common/Vector2.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Qel {

// Enumerations: their number as an int. A file may hold any number, so the enumeration needs a
// fixed underlying type for every int to be a valid value of it.
template <class T>
struct PropertyTraits {
    // Reached only by a type without a specialisation of its own, so a forgotten one stops the
    // build with this message.
    static_assert(std::is_enum_v<T>, "no text form for this property type");
    // Brace initialisation from the underlying type compiles only when that type is fixed, so a
    // plain "enum E { A }" is turned away here.
    static_assert(requires { T{std::underlying_type_t<T>{}}; },
                  "an enumeration property needs a fixed underlying type (enum E : int32_t)");

    // The number is not checked against the enumerators: 99 in a file becomes a value with no
    // name, which code that switches on it must expect.
    static T Read(IArchive& archive) { return static_cast<T>(archive.ReadInt()); }
    static void Write(OArchive& archive, T value) { archive.WriteInt(static_cast<int32_t>(value)); }
    static bool Equal(T a, T b) { return a == b; }
};

// Read returns a reference here, where the other types return a value. TypedPropertyInfo passes it
// straight to the setter or to Equal, with no other read in between; keep it that way.
template <>
struct PropertyTraits<std::string> {
    // The archive's own copy, valid until its next read: the setter copies it.
    static const std::string& Read(IArchive& archive) { return archive.ReadStringInPlace(); }
    static void Write(OArchive& archive, const std::string& value) { archive.WriteString(value); }
    static bool Equal(const std::string& a, const std::string& b) { return a == b; }
};

template <>
struct PropertyTraits<int> {
    static int Read(IArchive& archive) { return archive.ReadInt(); }
    static void Write(OArchive& archive, int value) { archive.WriteInt(value); }
    static bool Equal(int a, int b) { return a == b; }
};

// Kept apart from int so that a value such as 3000000000, too large for a 32-bit int, goes through
// unsigned calls both ways.
template <>
struct PropertyTraits<unsigned int> {
    static unsigned int Read(IArchive& archive) { return archive.ReadUnsigned(); }
    static void Write(OArchive& archive, unsigned int value) { archive.WriteUnsigned(value); }
    static bool Equal(unsigned int a, unsigned int b) { return a == b; }
};

template <>
struct PropertyTraits<bool> {
    static bool Read(IArchive& archive) { return archive.ReadBool(); }
    static void Write(OArchive& archive, bool value) { archive.WriteBool(value); }
    static bool Equal(bool a, bool b) { return a == b; }
};

// A 16-bit character code.
template <>
struct PropertyTraits<wchar_t> {
    static wchar_t Read(IArchive& archive)
    {
        // The conversion to unsigned comes first so that the mask works on plain bits: -1 becomes
        // 0xFFFF, and 65601 (0x10041) becomes 0x41.
        return static_cast<wchar_t>(static_cast<uint32_t>(archive.ReadInt()) & 0xFFFFu);
    }
    static void Write(OArchive& archive, wchar_t value)
    {
        // wchar_t is 32 bits wide on some platforms and may be signed. The mask keeps the written
        // number within 0 to 65535 on all of them.
        archive.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu));
    }
    static bool Equal(wchar_t a, wchar_t b)
    {
        // Compares what Write would put out, so values that differ only above the low 16 bits are
        // equal.
        return (static_cast<uint32_t>(a) & 0xFFFFu) == (static_cast<uint32_t>(b) & 0xFFFFu);
    }
};

// Exact comparison: a NaN is never equal, so it is always written.
template <>
struct PropertyTraits<float> {
    static float Read(IArchive& archive) { return archive.ReadFloat(); }
    static void Write(OArchive& archive, float value) { archive.WriteFloat(value); }
    // Zero and minus zero compare equal, so a change of sign on zero does not count as a
    // difference.
    static bool Equal(float a, float b) { return a == b; }
};

template <>
struct PropertyTraits<Color> {
    static Color Read(IArchive& archive) { return Color(archive.ReadHex()); }
    static void Write(OArchive& archive, Color value) { archive.WriteHex(value.value); }
    // Compares the whole packed value, so any differing bit makes two colours unequal.
    static bool Equal(Color a, Color b) { return a.value == b.value; }
};

// Components closer than 0.001 count as equal.
template <>
struct PropertyTraits<Vector2> {
    static Vector2 Read(IArchive& archive)
    {
        Vector2 v;
        archive.ReadFloatPair(v.x, v.y);
        return v;
    }
    static void Write(OArchive& archive, const Vector2& value) { archive.WriteFloatPair(value.x, value.y); }
    static bool Equal(const Vector2& a, const Vector2& b)
    {
        // 1.0 and 1.0005 are equal. The relation does not chain: 0 equals 0.0006 and that equals
        // 0.0012, yet 0 and 0.0012 differ, so it is unfit for keys or grouping. A NaN component
        // makes the result false.
        return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f;
    }
};

template <>
struct PropertyTraits<Range> {
    static Range Read(IArchive& archive)
    {
        Range r;
        // The pair is stored as read: min comes first, and nothing here swaps or rejects a min
        // above max.
        archive.ReadFloatPair(r.min, r.max);
        return r;
    }
    static void Write(OArchive& archive, const Range& value) { archive.WriteFloatPair(value.min, value.max); }
    // Exact, unlike Vector2, though both use the same pair form: a difference of 0.0005 counts
    // here.
    static bool Equal(const Range& a, const Range& b) { return a.min == b.min && a.max == b.max; }
};

template <>
struct PropertyTraits<RandomPair> {
    static RandomPair Read(IArchive& archive)
    {
        RandomPair r;
        archive.ReadFloatPair(r.base, r.spread);
        return r;
    }
    static void Write(OArchive& archive, const RandomPair& value)
    {
        // The base goes first and the spread second, the order in which Read fills them.
        archive.WriteFloatPair(value.base, value.spread);
    }
    static bool Equal(const RandomPair& a, const RandomPair& b) { return a.base == b.base && a.spread == b.spread; }
};

template <>
struct PropertyTraits<EaseParameters> {
    static EaseParameters Read(IArchive& archive)
    {
        EaseParameters e;
        archive.ReadVector3(e.x, e.y, e.z);
        return e;
    }
    static void Write(OArchive& archive, const EaseParameters& value)
    {
        archive.WriteVector3(value.x, value.y, value.z);
    }
    static bool Equal(const EaseParameters& a, const EaseParameters& b)
    {
        // Exact on all three components, so a NaN in one makes the values unequal even to
        // themselves.
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

} // namespace Qel
