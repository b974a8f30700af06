#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

class QNetworkAccessManager;

// A read of a type nobody registered, or a factory that reads itself: programming errors.
class ServiceContainerError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The app-wide services: each registered under its service type, created lazily on its
// first read by its factory (which may read services registered before it), kept for the
// life of the container and destroyed with it in reverse order of creation.
class ServiceContainer : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Plain,
        // QML rebinds to its NOTIFY signals; the container calls dispose() on teardown.
        Notifies,
    };

    explicit ServiceContainer(QObject *parent = nullptr);
    ~ServiceContainer() override;

    template <typename Service>
    using Factory = std::function<Service *(ServiceContainer &)>;

    // Registers Service; Impl defaults to Service. Order of registration is the list order.
    template <typename Service>
    void add(Kind kind, Factory<Service> factory, std::function<void(Service *)> disposer = {})
    {
        const std::type_index key(typeid(Service));
        if (m_entries.count(key))
            throw ServiceContainerError("service registered twice: " + std::string(typeid(Service).name()));
        Entry entry;
        entry.name = QString::fromLatin1(typeid(Service).name());
        entry.kind = kind;
        entry.position = int(m_order.size());
        entry.create = [factory = std::move(factory), disposer = std::move(disposer),
                        kind](ServiceContainer &c, Entry &e) {
            Service *instance = factory(c);
            e.instance = instance;
            e.destroy = [instance, disposer, kind]() {
                if (disposer)
                    disposer(instance);
                if constexpr (requires(Service *s) { s->dispose(); }) {
                    if (kind == Kind::Notifies && !disposer)
                        instance->dispose();
                }
                delete instance;
            };
        };
        m_order.push_back(key);
        m_entries.emplace(key, std::move(entry));
    }

    // Swaps the factory of a registered, not yet created service and keeps its list
    // position: how tests put a fake where the real list has the service.
    template <typename Service>
    void replace(Kind kind, Factory<Service> factory)
    {
        const std::type_index key(typeid(Service));
        const auto it = m_entries.find(key);
        if (it == m_entries.end() || it->second.instance)
            throw ServiceContainerError("cannot replace service: " + std::string(typeid(Service).name()));
        const int position = it->second.position;
        m_entries.erase(it);
        m_order.erase(std::find(m_order.begin(), m_order.end(), key));
        add<Service>(kind, std::move(factory));
        m_entries.at(key).position = position;
    }

    template <typename Service>
    Service *read()
    {
        return static_cast<Service *>(readEntry(std::type_index(typeid(Service)),
                                                typeid(Service).name()));
    }

    // For the few readers that allow a service to be absent.
    template <typename Service>
    Service *tryRead()
    {
        return isRegistered<Service>() ? read<Service>() : nullptr;
    }

    template <typename Service>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(Service))) > 0;
    }

    template <typename Service>
    bool isCreated() const
    {
        const auto it = m_entries.find(std::type_index(typeid(Service)));
        return it != m_entries.end() && it->second.instance;
    }

    int registeredCount() const { return int(m_order.size()); }

    // The process's one network manager, made on first use and handed to every client that
    // talks HTTP, so connections are reused. It keeps no cookies and no cache: nothing but
    // the connections is shared between calls. It outlives every service.
    QNetworkAccessManager *network();

private:
    struct Entry {
        QString name;
        Kind kind = Kind::Plain;
        int position = 0;
        bool creating = false;
        void *instance = nullptr;
        std::function<void(ServiceContainer &, Entry &)> create;
        std::function<void()> destroy;
    };

    void *readEntry(std::type_index key, const char *typeName);

    std::map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_order;
    std::vector<std::type_index> m_created;
    std::vector<int> m_creating; // list positions of the factories running now
    // A member, so it goes only after the destructor's body has deleted every service.
    std::unique_ptr<QNetworkAccessManager> m_network;
};
