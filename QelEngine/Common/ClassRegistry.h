#pragma once
// The process-wide table of reflected classes by registered name.
//
// Classes register during static initialisation, before the program has made its own heap: a
// registration allocates nothing. The registry threads its classes through a link each ClassInfo
// carries, and builds its look-up tables at the first look-up after a change.

#include "QelEngine/Common/NameTable.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Qel {

class ClassInfo;

class ClassRegistry {
public:
    // Created on first use (by the first ClassInfo), destroyed after the last one.
    static ClassRegistry& Instance();

    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    // Exact, case-sensitive names; null when absent.
    const ClassInfo* FindClass(std::string_view name) const;
    // Fatal when absent: "Unknown class: " and the name.
    const ClassInfo* GetClass(const std::string& name) const;
    // A second registration under the same name replaces the first. The class must stay where it
    // is until it is unregistered.
    void Register(const ClassInfo* info);
    void Unregister(const ClassInfo* info);

    // Every class by name. The reference holds until the next registration or unregistration.
    const std::map<std::string, const ClassInfo*, std::less<>>& GetClasses() const;
    // Changes with every registration and unregistration: what a reader remembers of a class
    // found by name holds while this stays the same.
    uint64_t GetGeneration() const { return m_generation.load(std::memory_order_relaxed); }

private:
    ClassRegistry() = default;
    ~ClassRegistry() = default;

    // The link that leads to the registered class of that name; null when absent.
    const ClassInfo** FindLink(std::string_view name);
    void Changed();

    // The classes, the latest registration first.
    const ClassInfo* m_first = nullptr;
    std::atomic<uint64_t> m_generation{1};

    // Every object read looks its class up: by hash, not by walking the list. Built by the first
    // look-up of a generation; the lock lets readers on several threads build it once.
    mutable std::mutex m_lock;
    mutable std::atomic<uint64_t> m_indexGeneration{0};
    mutable NameTable<const ClassInfo*> m_index;
    mutable uint64_t m_classesGeneration = 0;
    mutable std::map<std::string, const ClassInfo*, std::less<>> m_classes;
};

} // namespace Qel
