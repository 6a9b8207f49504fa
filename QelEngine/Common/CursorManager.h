#pragma once
// The animated cursors of the four pointers. Cursor scenes are registered as templates and named
// by id (0 stands for no cursor); graphics register the cursors they show.

#include <cstdint>
#include <memory>
#include <vector>

namespace Qel {

class Graphic;

class CursorManager {
public:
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
    // Deletes every registered template.
    void Clear();

    int GetRegisteredCount() const { return static_cast<int>(m_registry.size()); }

    // Frame steps of the application. The cursor id under each active pointer is handed over
    // every frame; the cursor scenes at the pointers are not shown yet, so only the ids are kept
    // and the other steps have nothing to do.
    void SetActiveCursor(int pointer, int32_t id);
    int32_t GetActiveCursor(int pointer) const;
    void Update(int32_t milliseconds);
    void AcquireResources();
    void Render();
    void ReleaseResources();

private:
    struct Entry {
        int32_t id;
        std::unique_ptr<Graphic> cursor;
    };

    std::vector<Entry> m_registry;
    int32_t m_nextId = 1;
    int32_t m_activeIds[4] = {};
};

} // namespace Qel
