#pragma once
// The animated cursors of the four pointers. Cursor scenes are registered as templates and named
// by id (0 stands for no cursor); graphics register the cursors they show. Each frame the
// application hands over the id under every active pointer: a new id clones its template, which
// loops through its "Loop" segment at the pointer, while the cursor it replaces fades out through
// its "FadeOut" segment and is deleted when that stops. For the first pointer the operating
// system's cursor can show the picture of the cursor's "SystemCursor" image instead.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Qel {

class Graphic;

class CursorManager {
public:
    static constexpr int PointerCount = 4;

    CursorManager() = default;
    ~CursorManager();
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;

    // Stores a clone of the scene and returns its new id; 0 for null. The scene must have the
    // markers "Loop" and "FadeOut".
    int32_t RegisterCursor(const Graphic* scene);
    // Deletes the template of the id; 0 and unknown ids do nothing. Ids are never reused.
    void UnregisterCursor(int32_t id);
    // The registered template, or null (always for 0).
    Graphic* FindCursor(int32_t id) const;
    // Deletes every cursor scene and every registered template.
    void Clear();

    int GetRegisteredCount() const { return static_cast<int>(m_registry.size()); }

    // Pointer 0 shows the system cursor made from the "SystemCursor" image of its cursor scene.
    bool GetSystemCursorMode() const { return m_systemCursorMode; }
    void SetSystemCursorMode(bool on) { m_systemCursorMode = on; }

    // The cursor under the pointer (0-3) is now the id: a changed id fades the shown cursor out
    // and starts the new one at the pointer.
    void SetActiveCursor(int pointer, int32_t id);
    int32_t GetActiveCursor(int pointer) const;
    // The cursor scenes of the pointer: the last one is the active cursor, the ones before it
    // are fading out.
    const std::vector<std::unique_ptr<Graphic>>& GetCursorScenes(int pointer) const;

    // Frame steps of the application: Update after everything else moved, AcquireResources
    // before the root scene is drawn, Render after it, ReleaseResources at the end.
    void Update(int32_t milliseconds);
    void AcquireResources();
    void Render();
    void ReleaseResources();

private:
    struct Entry {
        int32_t id;
        std::unique_ptr<Graphic> cursor;
    };
    using CursorList = std::vector<std::unique_ptr<Graphic>>;

    static bool IsValidPointer(int pointer) { return pointer >= 0 && pointer < PointerCount; }
    // Hands the "SystemCursor" image of a new cursor of pointer 0 to the operating system.
    void ShowSystemCursor(Graphic& cursor);

    bool m_systemCursorMode = true;
    std::array<CursorList, PointerCount> m_pointerCursors;
    std::vector<Entry> m_registry;
    int32_t m_nextId = 1;
    std::array<int32_t, PointerCount> m_activeIds{};
};

} // namespace Qel
