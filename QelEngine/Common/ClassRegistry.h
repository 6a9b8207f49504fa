#pragma once
// The process-wide table of reflected classes by registered name.

#include "QelEngine/Common/NameTable.h"

#include <cstdint>
#include <map>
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
    // A second registration under the same name replaces the first.
    void Register(const ClassInfo* info);
    void Unregister(const ClassInfo* info);

    const std::map<std::string, const ClassInfo*, std::less<>>& GetClasses() const { return m_classes; }
    // Changes with every registration and unregistration: what a reader remembers of a class
    // found by name holds while this stays the same.
    uint64_t GetGeneration() const { return m_generation; }

private:
    ClassRegistry() = default;
    ~ClassRegistry() = default;
    // Every object read looks its class up: by hash, not by walking the ordered map.
    void Reindex();

    std::map<std::string, const ClassInfo*, std::less<>> m_classes;
    NameTable<const ClassInfo*> m_index;
    uint64_t m_generation = 0;
};

} // namespace Qel
