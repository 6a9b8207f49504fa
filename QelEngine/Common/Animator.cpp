/*
 * Ties animators to properties by path, stores them in archives and keeps each collection to one
 * animator per property. Bind turns a path into a pointer to a record of AnimatablePropertyMap,
 * which the animator does not own; a null pointer means unbound. Reading a collection screens
 * every object before adding it, so bad data gives a warning or an archive error, while the checks
 * in OnInsert are assertions on what code adds.
 */
#include "QelEngine/Common/Animator.h"

#include "QelEngine/Common/AnimableObject.h"
#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/StringUtils.h"

#include <memory>

namespace Qel {

std::string Animator::GetPropertyPath() const
{
    const PropertyInfo* property = GetProperty();
    QEL_ASSERT_MSG(property, "Animator is not bound to a property");
    // The class named is the one that declares the property, not that of the animated object, so
    // Bind can look the property up from the path alone.
    return property->GetName() + "@" + property->GetOwner()->GetName();
}

void Animator::SetPropertyPath(const std::string& path)
{
    Bind(path, nullptr);
}

void Animator::Bind(const std::string& path, IArchive* archive)
{
    // The lines after each call of fail use parts[1], owner or property without another check, so
    // they rely on it not returning.
    const auto fail = [archive](const std::string& message) {
        if (archive)
            QEL_FAIL_ARCHIVE_READ(archive->DescribeError(message));
        QEL_PANIC(message);
    };
    // Unbinding first means that the two warning cases below leave the animator unbound instead of
    // on its former property.
    m_binding = nullptr;
    const std::vector<std::string> parts = Split(path, '@');
    // "A@B" gives two parts and passes; "A" gives one and "A@B@C" three, and both fail.
    if (parts.size() != 2)
        fail("Invalid animated property path: " + path);
    const ClassInfo* owner = ClassRegistry::Instance().FindClass(parts[1]);
    if (!owner)
        fail("Unknown class: " + parts[1]);
    const PropertyInfo* property = owner->FindProperty(parts[0], false);
    // Current properties win over legacy ones of the same name. Legacy ones must still resolve, so
    // that an archive that names them can be read and AnimatorCollection::Read can drop their
    // animators.
    if (!property)
        property = owner->FindLegacyProperty(parts[0], false);
    if (!property)
        fail("Unknown property '" + parts[0] + "' in " + parts[1]);
    const AnimatablePropertyBinding* binding = AnimatablePropertyMap::Instance().Find(property);
    // Where in the file, for a warning only: finding the line reads the file up to here again.
    const auto where = [&] { return archive ? archive->DescribeError(path) : path; };
    if (!binding)
        Warning("Property is not animatable: " + where() + "\n");
    else if (binding->animatorClass != GetClassInfo())
        Warning("Property is animated by " + binding->animatorClass->GetName() + ", not by " +
                GetClassInfo()->GetName() + ": " + where() + "\n");
    else
        m_binding = binding;
}

void Animator::FireKeyCallback(Object& target, int32_t frame)
{
    QEL_ASSERT_MSG(m_binding, "Animator is not bound to a property");
    if (!m_binding->keyCallback)
        return;
    uint32_t index = 0;
    // The callback gets the position of the key, not the frame: with keys at 0, 10 and 20, frame
    // 10 passes index 1 and frame 11 calls nothing.
    if (GetKeySequence().FindKey(frame, index))
        m_binding->keyCallback(&target, this, static_cast<int>(index));
}

void Animator::ReadFields(IArchive& archive)
{
    archive.ExpectFieldName("Property");
    // A binding that ends in a warning does not stop the read: the keys are still consumed, which
    // leaves the archive at the right place for what follows.
    Bind(archive.ReadString(), &archive);
    archive.EndField();
    GetKeySequence().Read(archive);
}

void Animator::WriteFields(OArchive& archive) const
{
    archive.BeginField("Property");
    archive.WriteString(GetPropertyPath());
    archive.EndField();
    GetKeySequence().Write(archive);
}

bool AnimatorCollection::FitsOwner(const Animator& animator) const
{
    const PropertyInfo* property = animator.GetProperty();
    // A property declared by a base of the owner's class fits; one declared by a class derived
    // from it does not.
    return property && m_owner && m_owner->GetClassInfo()->IsKindOf(property->GetOwner());
}

void AnimatorCollection::Read(IArchive& archive)
{
    archive.BeginCollection();
    Clear();
    while (!archive.IsCollectionEnd()) {
        archive.BeginItem();
        // The unique_ptr deletes the object in every branch that drops it; only the last branch
        // releases it to the collection.
        std::unique_ptr<Object> object(ReadObject(archive));
        Animator* animator = DynamicCast<Animator>(object.get());
        if (!animator) {
            Warning(archive.DescribeError("Dropped an object of class " + object->GetClassInfo()->GetName() +
                                          " from Animators: not an animator") +
                    "\n");
        } else if (!animator->GetProperty()) {
            Warning(archive.DescribeError("Dropped an animator without a property from Animators") + "\n");
        } else if (!FitsOwner(*animator)) {
            Warning(archive.DescribeError("Dropped the animator of " + animator->GetPropertyPath() + " from Animators: " +
                                          m_owner->GetClassInfo()->GetName() + " has no such property") +
                    "\n");
        } else if (!animator->GetProperty()->IsLegacy()) {
            // Testing for a duplicate here, before OnInsert would assert on it, lets the error
            // tell the place in the archive. Animators of legacy properties match none of the
            // branches and go without a warning.
            if (FindByBinding(animator->GetProperty()))
                QEL_FAIL_ARCHIVE_READ(
                    archive.DescribeError("Two animators for property " + animator->GetPropertyPath()));
            object.release();
            Add(animator, 0);
        }
        archive.EndItem();
    }
    archive.EndCollection();
}

void AnimatorCollection::OnInsert(uint32_t index)
{
    const Animator* animator = Get(index);
    if (!animator)
        return;
    QEL_ASSERT_MSG(animator->GetProperty(), "Animator is not bound to a property");
    QEL_ASSERT_MSG(FitsOwner(*animator), "Animator of " + animator->GetPropertyPath() + " added to " +
                                             m_owner->GetClassInfo()->GetName());
    for (uint32_t i = 0; i < GetCount(); ++i) {
        const Animator* other = Get(i);
        // The new animator already stands in the collection at index, so it is left out of the
        // comparison with itself.
        QEL_ASSERT_MSG(i == index || !other || other->GetProperty() != animator->GetProperty(),
                       "Two animators for property " + animator->GetPropertyPath());
    }
}

void AnimatorCollection::CopyFrom(const AnimatorCollection& source)
{
    // The source has to be another collection, since this one is emptied before the source is
    // walked.
    Clear();
    // Assigning across classes (a base from a derived class) keeps the animators of the
    // properties this owner has.
    for (const Entry& entry : source)
        if (entry.item && FitsOwner(*entry.item))
            Add(entry.item->Clone(), 0);
}

Animator* AnimatorCollection::FindByProperty(const std::string& name) const
{
    // OnInsert compares properties, not names, so two animators can match when a class and its
    // base both declare the name; the earlier one is returned.
    for (const Entry& entry : *this)
        if (entry.item && entry.item->GetProperty() && entry.item->GetProperty()->GetName() == name)
            return entry.item;
    return nullptr;
}

Animator* AnimatorCollection::FindByBinding(const PropertyInfo* property) const
{
    for (const Entry& entry : *this)
        if (entry.item && entry.item->GetProperty() == property)
            return entry.item;
    return nullptr;
}

} // namespace Qel

// A further value type needs both a line here and its AnimatorTypeName, which supplies the class
// name.
QEL_REGISTER_CLASS(Qel::Animator);
QEL_REGISTER_CLASS(Qel::TypedAnimator<float>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::Vector2>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::Color>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::RandomPair>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<int>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<unsigned int>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<bool>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<std::string>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::BlendMode>);
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::SoundGroupType>);
