#include "service_container.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace {

// Takes no cookie and gives none: the service identifies calls by their headers alone.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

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

QNetworkAccessManager *ServiceContainer::network()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setCookieJar(new NoCookieJar(m_network.get()));
        // No cache is set, and none may be: every answer comes from the service.
        m_network->setCache(nullptr);
    }
    return m_network.get();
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
