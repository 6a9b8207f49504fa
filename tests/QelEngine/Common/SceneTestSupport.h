#pragma once
// Helpers for tests of actor trees and scene files: building trees, markers, scene text written
// and read through the text archives and the test data folder.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace QelTest {

// A new child of the class, named, appended to the parent's children.
template <class T>
T* AddChild(Qel::Actor& parent, const std::string& name = {})
{
    auto* child = new T;
    child->SetName(name);
    parent.GetChildren().Add(child);
    return child;
}

inline Qel::Marker* MakeMarker(const std::string& name, int32_t frame,
                               Qel::MarkerCommand command = Qel::MarkerCommand::None, const std::string& other = {})
{
    auto* marker = new Qel::Marker;
    marker->name = name;
    marker->frame = frame;
    marker->command = command;
    marker->otherMarkerName = other;
    return marker;
}

// The text the writer produces for the object.
inline std::string WriteText(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    Qel::OTextArchive out(stream, 0);
    object.Write(out);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// One object read from the text; name stands for the file in messages.
inline std::unique_ptr<Qel::Object> ReadText(const std::string& text, const std::string& name = "test.scene")
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive in(stream, name);
    return std::unique_ptr<Qel::Object>(Qel::ReadObject(in));
}

// The test data folder, mounted once in the engine's bundle system.
inline void MountTestData()
{
    static const bool mounted = (Qel::BundleSystem::Instance().MountPlainBundle(QEL_TEST_DATA_DIR), true);
    (void)mounted;
}

} // namespace QelTest
