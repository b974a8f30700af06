#include "service_container.h"

ServiceContainer::ServiceContainer(QObject *parent) : QObject(parent) {}

ServiceContainer::~ServiceContainer()
{
    // Later services may hold pointers to earlier ones: tear down newest first.
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        Entry &entry = m_entries.at(*it);
        if (entry.destroy)
            entry.destroy();
        entry.instance = nullptr;
    }
}

void *ServiceContainer::readEntry(std::type_index key, const char *typeName)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        throw ServiceContainerError(std::string("service not registered: ") + typeName);
    Entry &entry = it->second;
    if (entry.instance)
        return entry.instance;
    if (entry.creating)
        throw ServiceContainerError(std::string("service reads itself while being created: ") + typeName);
    // The list order is the dependency order: a factory reads only what stands before it.
    if (!m_creating.empty() && m_creating.back() < entry.position)
        throw ServiceContainerError(std::string("factory reads a service listed after it: ") + typeName);
    entry.creating = true;
    m_creating.push_back(entry.position);
    try {
        entry.create(*this, entry);
    } catch (...) {
        entry.creating = false;
        m_creating.pop_back();
        throw;
    }
    entry.creating = false;
    m_creating.pop_back();
    m_created.push_back(key);
    return entry.instance;
}
