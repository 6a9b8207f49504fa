#pragma once
// The Properties pane's rows of the game objects' level-file keys, as the editor's classes declare
// them in their Register from the rows of their keys headers (src/Common/ObjectKeys). An object's
// rows are its bases' and then its class's own; what a class declares (more rows, rows placed
// before one of its bases', rows its bases show and it does not, or the other way round) applies
// to the rows declared before it, so a class says how it differs from its bases and nothing else.
// The pane shows the shown rows; an edit, and its undo, applies to any row of the object's.

#include "Editor/Common/PropertyValue.h"
#include "src/Common/ObjectKeys/PropertyRow.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {
class ClassInfo;
class Object;
} // namespace Qel

class PropertyRows {
public:
    // One row of an object's class and whether the pane shows it.
    struct Entry {
        const PropertyRow* row = nullptr;
        bool shown = true;
    };

    // What one class declares, in the order it declares it.
    class Declaration {
    public:
        // Rows after those declared so far.
        Declaration& Add(std::span<const PropertyRow> rows);
        // Rows before the first row so far of the label (after all of them when there is none).
        Declaration& AddBefore(std::string_view label, std::span<const PropertyRow> rows);
        // The rows so far of the label or the category are no longer shown, or shown again; they
        // still take edits.
        Declaration& Hide(std::string_view labelOrCategory);
        Declaration& Show(std::string_view labelOrCategory);

        // Applies the declaration to the rows of the class's bases.
        void ApplyTo(std::vector<Entry>& entries) const;

    private:
        enum class Step { Add, AddBefore, Hide, Show };
        struct Item {
            Step step;
            std::string name;
            std::span<const PropertyRow> rows;
        };
        std::vector<Item> m_items;
    };

    // The declaration of the class, made on first use; kept for the run, like the class.
    static Declaration& For(const Qel::ClassInfo& info);
    template <class C>
    static Declaration& For()
    {
        return For(C::StaticClassInfo());
    }

    // Declares for C the keys of each keys struct, as the game's class of that name does, and
    // adds the rows of those keys.
    template <class C, class... Keys>
    static void Declare()
    {
        (Keys::template Declare<C>(), ...);
        (For<C>().Add(Keys::Rows), ...);
    }

    // The rows of an object of the class as the pane lists them: those of the object's own category,
    // then each other category's in the order it was first declared; within a category, its root
    // class's declaration first, its own last.
    static std::vector<Entry> Of(const Qel::ClassInfo& info);
    // The first row of the class with the label, or null.
    static const PropertyRow* Find(const Qel::ClassInfo& info, std::string_view label);

    // The key the row edits on the object, when the object has it with a type the row can show.
    static const Qel::PropertyInfo* KeyOf(const Qel::Object& object, const PropertyRow& row);
    // The value the row shows: a double (Float), a whole number (Int, Enumeration, Order), a yes/no,
    // a text as the object holds it (the goal's part for GoalText and GoalIcon), a vector or a
    // colour; nothing when the object lacks the key.
    static PropertyValue ValueOf(const Qel::Object& object, const PropertyRow& row);
};
