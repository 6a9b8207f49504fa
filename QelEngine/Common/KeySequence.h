#pragma once
// The keyframe track of one animated value: keys (frame, interpolation mode, value) in strictly
// ascending frame order, shared between copies until one of them changes (copy on write), and
// evaluated at any fractional frame of the 20-frames-a-second timeline.

#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/OArchive.h"
#include "QelEngine/Common/RandomPair.h"
#include "QelEngine/Common/Vector2.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Qel {

// The interpolation mode of the segment that starts at a key. Other values may be stored; a
// segment with one evaluates to nothing.
enum class KeyInterpolation : uint32_t {
    Linear = 0,
    Step = 1,
    Spline = 2,
    CyclicSpline = 3,
};

// The type-independent view of a key sequence.
class KeySequence {
public:
    KeySequence() = default;
    KeySequence(const KeySequence&) = default;
    KeySequence& operator=(const KeySequence&) = default;
    virtual ~KeySequence() = default;

    // Frame of the last key; 0 without keys.
    virtual int32_t GetDuration() const = 0;
    virtual uint32_t GetKeyCount() const = 0;
    virtual void RemoveKey(uint32_t index) = 0;
    // True with the index when a key stands exactly on frame.
    virtual bool FindKey(int32_t frame, uint32_t& index) const = 0;
    // True with the index of the last key at or before frame.
    virtual bool FindKeyAtOrBefore(int32_t frame, uint32_t& index) const = 0;
    virtual int32_t GetKey(uint32_t index) const = 0;
    virtual uint32_t GetKeyAttributes(uint32_t index) const = 0;
    // Reads the fields "Frames", "Attributes" and "Keys" and merges their keys in. Lists of
    // unequal length are skipped with a warning naming the archive.
    virtual void Read(IArchive& archive) = 0;
    // Writes the fields "Frames", "Attributes" and "Keys".
    virtual void Write(OArchive& archive) const = 0;
};

// How the keys of one value type are read, written, blended and splined.
template <class T>
struct KeyValueTraits {
    // Enumerations: their 32-bit number, stepped.
    static_assert(std::is_enum_v<T> && sizeof(T) == sizeof(int32_t), "no key form for this type");
    static constexpr bool Interpolates = false;
    static T ReadItem(IArchive& archive) { return static_cast<T>(archive.ReadInt()); }
    static void WriteItem(OArchive& archive, T value) { archive.WriteInt(static_cast<int32_t>(value)); }
};

// Stepped scalars and strings share one shape.
template <class T, auto ReadFn, auto WriteFn>
struct SteppedKeyTraits {
    static constexpr bool Interpolates = false;
    static T ReadItem(IArchive& archive) { return (archive.*ReadFn)(); }
    static void WriteItem(OArchive& archive, const T& value) { (archive.*WriteFn)(value); }
};

template <>
struct KeyValueTraits<int> : SteppedKeyTraits<int, &IArchive::ReadInt, &OArchive::WriteInt> {
};
template <>
struct KeyValueTraits<unsigned int>
    : SteppedKeyTraits<unsigned int, &IArchive::ReadUnsigned, &OArchive::WriteUnsigned> {
};
template <>
struct KeyValueTraits<bool> : SteppedKeyTraits<bool, &IArchive::ReadBool, &OArchive::WriteBool> {
};
template <>
struct KeyValueTraits<std::string>
    : SteppedKeyTraits<std::string, &IArchive::ReadString, &OArchive::WriteString> {
};

template <>
struct KeyValueTraits<float> {
    static constexpr bool Interpolates = true;
    static constexpr bool Splines = true;
    static float ReadItem(IArchive& archive) { return archive.ReadFloat(); }
    static void WriteItem(OArchive& archive, float value) { archive.WriteFloat(value); }
    static float Blend(float a, float b, float t) { return LerpFloat(a, b, t); }
    static float Spline(float t, float p0, float p1, float p2, float p3) { return CatmullRom(t, p0, p1, p2, p3); }
};

template <>
struct KeyValueTraits<Vector2> {
    static constexpr bool Interpolates = true;
    static constexpr bool Splines = true;
    static Vector2 ReadItem(IArchive& archive)
    {
        Vector2 v;
        archive.ReadFloatPair(v.x, v.y);
        return v;
    }
    static void WriteItem(OArchive& archive, const Vector2& value) { archive.WriteFloatPair(value.x, value.y); }
    static Vector2 Blend(const Vector2& a, const Vector2& b, float t)
    {
        if (a.x == b.x && a.y == b.y)
            return a;
        return {(1.0f - t) * a.x + t * b.x, (1.0f - t) * a.y + t * b.y};
    }
    static Vector2 Spline(float t, const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3)
    {
        return {CatmullRom(t, p0.x, p1.x, p2.x, p3.x), CatmullRom(t, p0.y, p1.y, p2.y, p3.y)};
    }
};

template <>
struct KeyValueTraits<Color> {
    static constexpr bool Interpolates = true;
    static constexpr bool Splines = true;
    static Color ReadItem(IArchive& archive) { return Color(archive.ReadHex()); }
    static void WriteItem(OArchive& archive, Color value) { archive.WriteHex(value.value); }
    static Color Blend(Color a, Color b, float t) { return LerpColor(a, b, t); }
    static Color Spline(float t, Color p0, Color p1, Color p2, Color p3) { return CatmullRomColor(p0, p1, p2, p3, t); }
};

// Blended per component without an equality shortcut; the spline modes step.
template <>
struct KeyValueTraits<RandomPair> {
    static constexpr bool Interpolates = true;
    static constexpr bool Splines = false;
    static RandomPair ReadItem(IArchive& archive)
    {
        RandomPair r;
        archive.ReadFloatPair(r.base, r.spread);
        return r;
    }
    static void WriteItem(OArchive& archive, const RandomPair& value)
    {
        archive.WriteFloatPair(value.base, value.spread);
    }
    static RandomPair Blend(const RandomPair& a, const RandomPair& b, float t)
    {
        return {(1.0f - t) * a.base + t * b.base, (1.0f - t) * a.spread + t * b.spread};
    }
};

template <class T>
class TypedKeySequence : public KeySequence {
public:
    // The record shared between copies. bool values are bit-packed by std::vector<bool>.
    struct KeyData {
        int32_t referenceCount = 1;
        std::vector<int32_t> frames;
        std::vector<uint32_t> attributes;
        std::vector<T> values;
    };

    TypedKeySequence() : m_data(new KeyData) {}
    TypedKeySequence(const TypedKeySequence& other) : KeySequence(other), m_data(other.m_data)
    {
        ++m_data->referenceCount;
    }
    TypedKeySequence& operator=(const TypedKeySequence& other)
    {
        ++other.m_data->referenceCount;
        Release();
        m_data = other.m_data;
        return *this;
    }
    ~TypedKeySequence() override { Release(); }

    int32_t GetDuration() const override { return m_data->frames.empty() ? 0 : m_data->frames.back(); }
    uint32_t GetKeyCount() const override { return static_cast<uint32_t>(m_data->frames.size()); }

    void RemoveKey(uint32_t index) override
    {
        CheckIndex(index);
        MakeUnique();
        m_data->frames.erase(m_data->frames.begin() + index);
        m_data->attributes.erase(m_data->attributes.begin() + index);
        m_data->values.erase(m_data->values.begin() + index);
    }

    bool FindKey(int32_t frame, uint32_t& index) const override
    {
        const uint32_t bound = LowerBound(frame);
        if (bound == GetKeyCount() || m_data->frames[bound] != frame)
            return false;
        index = bound;
        return true;
    }

    bool FindKeyAtOrBefore(int32_t frame, uint32_t& index) const override
    {
        const uint32_t count = GetKeyCount();
        const uint32_t bound = LowerBound(frame);
        if (bound == count) {
            if (count == 0)
                return false;
            index = count - 1;
            return true;
        }
        if (m_data->frames[bound] == frame) {
            index = bound;
            return true;
        }
        if (bound == 0)
            return false;
        index = bound - 1;
        return true;
    }

    int32_t GetKey(uint32_t index) const override
    {
        CheckIndex(index);
        return m_data->frames[index];
    }

    uint32_t GetKeyAttributes(uint32_t index) const override
    {
        CheckIndex(index);
        return m_data->attributes[index];
    }

    T GetValue(uint32_t index) const
    {
        CheckIndex(index);
        return m_data->values[index];
    }

    // Inserts in frame order, or replaces the value and mode of the key on that frame. Works on
    // the record in place: callers make it unique first.
    void InsertKey(int32_t frame, const T& value, uint32_t attributes)
    {
        KeyData& data = *m_data;
        const uint32_t bound = LowerBound(frame);
        if (bound < data.frames.size() && data.frames[bound] == frame) {
            data.attributes[bound] = attributes;
            data.values[bound] = value;
            return;
        }
        data.frames.insert(data.frames.begin() + bound, frame);
        data.attributes.insert(data.attributes.begin() + bound, attributes);
        data.values.insert(data.values.begin() + bound, value);
    }

    void MakeUnique()
    {
        if (m_data->referenceCount <= 1)
            return;
        KeyData* copy = new KeyData{1, m_data->frames, m_data->attributes, m_data->values};
        --m_data->referenceCount;
        m_data = copy;
    }

    void AddKey(int32_t frame, const T& value, uint32_t attributes)
    {
        MakeUnique();
        InsertKey(frame, value, attributes);
    }

    // The value of the track at a fractional frame; false (out untouched) when there are no keys
    // or the segment's mode is unknown.
    bool Evaluate(float frame, T& out) const
    {
        const KeyData& data = *m_data;
        uint32_t i = 0;
        if (!FindKeyAtOrBefore(WholeFrame(frame), i)) {
            if (data.frames.empty())
                return false;
            out = data.values[0];
            return true;
        }
        const uint32_t last = GetKeyCount() - 1;
        if (i == last) {
            out = data.values[i];
            return true;
        }
        const uint32_t mode = data.attributes[i];
        if (mode == static_cast<uint32_t>(KeyInterpolation::Step)) {
            out = data.values[i];
            return true;
        }
        if (mode > static_cast<uint32_t>(KeyInterpolation::CyclicSpline))
            return false;
        if constexpr (!KeyValueTraits<T>::Interpolates) {
            out = data.values[i];
        } else {
            // Key frames may lie anywhere in the 32-bit range: their distance needs 64 bits.
            const float t = (frame - static_cast<float>(data.frames[i])) /
                            static_cast<float>(int64_t{data.frames[i + 1]} - data.frames[i]);
            if (mode == static_cast<uint32_t>(KeyInterpolation::Linear)) {
                out = KeyValueTraits<T>::Blend(data.values[i], data.values[i + 1], t);
            } else if constexpr (!KeyValueTraits<T>::Splines) {
                out = data.values[i];
            } else {
                uint32_t i0 = 0;
                uint32_t i3 = 0;
                if (mode == static_cast<uint32_t>(KeyInterpolation::Spline)) {
                    i0 = i == 0 ? 0 : i - 1;
                    i3 = i + 1 == last ? last : i + 2;
                } else {
                    // With two keys the wrapped neighbour of key 0 is key 0 itself.
                    i0 = i == 0 ? (last >= 1 ? last - 1 : 0) : i - 1;
                    i3 = i + 1 == last ? std::min<uint32_t>(1, last) : i + 2;
                }
                out = KeyValueTraits<T>::Spline(t, data.values[i0], data.values[i], data.values[i + 1],
                                                data.values[i3]);
            }
        }
        return true;
    }

    void Read(IArchive& archive) override
    {
        std::vector<int32_t> frames;
        std::vector<uint32_t> attributes;
        std::vector<T> values;
        archive.ExpectFieldName("Frames");
        ReadList(archive, frames, [](IArchive& a) { return a.ReadInt(); });
        archive.EndField();
        archive.ExpectFieldName("Attributes");
        ReadList(archive, attributes, [](IArchive& a) { return a.ReadUnsigned(); });
        archive.EndField();
        archive.ExpectFieldName("Keys");
        ReadList(archive, values, [](IArchive& a) { return KeyValueTraits<T>::ReadItem(a); });
        archive.EndField();
        if (frames.size() != attributes.size() || frames.size() != values.size()) {
            Warning(archive.DescribeError("Key sequence skipped: Frames, Attributes and Keys differ in length") +
                    "\n");
            return;
        }
        for (size_t i = 0; i < frames.size(); ++i)
            AddKey(frames[i], values[i], attributes[i]);
    }

    void Write(OArchive& archive) const override
    {
        const KeyData& data = *m_data;
        archive.BeginField("Frames");
        WriteList(archive, data.frames, [](OArchive& a, int32_t v) { a.WriteInt(v); });
        archive.EndField();
        archive.BeginField("Attributes");
        WriteList(archive, data.attributes, [](OArchive& a, uint32_t v) { a.WriteUnsigned(v); });
        archive.EndField();
        archive.BeginField("Keys");
        WriteList(archive, data.values, [](OArchive& a, const T& v) { KeyValueTraits<T>::WriteItem(a, v); });
        archive.EndField();
    }

    // True when both sequences share one record (for tests and tools).
    bool SharesKeyDataWith(const TypedKeySequence& other) const { return m_data == other.m_data; }

private:
    void Release()
    {
        if (--m_data->referenceCount == 0)
            delete m_data;
    }

    void CheckIndex(uint32_t index) const { QEL_ASSERT_MSG(index < GetKeyCount(), "Key index out of bounds"); }

    // The frame truncated toward zero, held to the 32-bit range (NaN counts as before every key).
    static int32_t WholeFrame(float frame)
    {
        if (!(frame > -2147483648.0f))
            return INT32_MIN;
        if (frame >= 2147483648.0f)
            return INT32_MAX;
        return static_cast<int32_t>(frame);
    }

    uint32_t LowerBound(int32_t frame) const
    {
        const auto& frames = m_data->frames;
        return static_cast<uint32_t>(std::lower_bound(frames.begin(), frames.end(), frame) - frames.begin());
    }

    template <class V, class ReadItem>
    static void ReadList(IArchive& archive, std::vector<V>& out, ReadItem readItem)
    {
        archive.BeginCollection();
        while (!archive.IsCollectionEnd()) {
            archive.BeginItem();
            out.push_back(readItem(archive));
            archive.EndItem();
        }
        archive.EndCollection();
    }

    template <class List, class WriteItem>
    static void WriteList(OArchive& archive, const List& list, WriteItem writeItem)
    {
        archive.BeginCollection(false);
        for (const auto& value : list) {
            archive.BeginItem();
            writeItem(archive, value);
            archive.EndItem();
        }
        archive.EndCollection();
    }

    KeyData* m_data;
};

} // namespace Qel
