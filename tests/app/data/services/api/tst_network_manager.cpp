#include "config/providers_remote.h"
#include "config/service_container.h"
#include "core_routes.h"
#include "coro_wait.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/api/api_client.h"
#include "data/services/api/resume_import_job_api.h"
#include "resume_routes.h"
#include "local_service_fixture.h"
#include "test_environment.h"

#include <QNetworkAccessManager>

#include <mutex>
#include <thread>
#include <unordered_map>

// Qt's object hooks, the ones object inspectors use; no public header declares them.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {

// Every QNetworkAccessManager made on the main thread while it runs. An object is looked at
// from the event loop right after it is made, once its constructor has finished; one that is
// gone by then was never a manager that served a call. Objects may end on other threads (the
// HTTP thread's helpers do), so the list of live ones is locked.
class ManagerCensus {
public:
    static void start()
    {
        enum { AddQObject = 3, RemoveQObject = 4 };
        s_mainThread = std::this_thread::get_id();
        s_previousAdd = reinterpret_cast<Hook>(qtHookData[AddQObject]);
        s_previousRemove = reinterpret_cast<Hook>(qtHookData[RemoveQObject]);
        qtHookData[AddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }

    // Managers made so far, and those of them still alive.
    static int made()
    {
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        return s_managersMade;
    }
    static QList<QNetworkAccessManager *> alive()
    {
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        QList<QNetworkAccessManager *> managers;
        const std::lock_guard lock(s_mutex);
        for (const auto &[object, serial] : s_alive) {
            if (auto *manager = qobject_cast<QNetworkAccessManager *>(object))
                managers.append(manager);
        }
        return managers;
    }

private:
    using Hook = void (*)(QObject *);

    static void added(QObject *object)
    {
        if (s_previousAdd)
            s_previousAdd(object);
        if (std::this_thread::get_id() != s_mainThread)
            return;
        const quint64 serial = ++s_serial;
        {
            const std::lock_guard lock(s_mutex);
            s_alive[object] = serial;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [object, serial]() {
                const std::lock_guard lock(s_mutex);
                const auto it = s_alive.find(object);
                if (it != s_alive.end() && it->second == serial && qobject_cast<QNetworkAccessManager *>(object))
                    ++s_managersMade;
            },
            Qt::QueuedConnection);
    }

    static void removed(QObject *object)
    {
        if (s_previousRemove)
            s_previousRemove(object);
        const std::lock_guard lock(s_mutex);
        s_alive.erase(object);
    }

    static inline std::thread::id s_mainThread;
    static inline Hook s_previousAdd = nullptr;
    static inline Hook s_previousRemove = nullptr;
    static inline std::mutex s_mutex;
    static inline std::unordered_map<QObject *, quint64> s_alive;
    static inline quint64 s_serial = 0;
    static inline int s_managersMade = 0;
};

} // namespace

class TestNetworkManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ManagerCensus::start(); }

    // The API client, the event streams and analytics all go through the container's one
    // manager, and it carries nothing between calls but the connection.
    void oneManagerServesEveryClient()
    {
        LocalServiceFixture fixture;
        ServiceContainer container;
        providersRemote(container, ServiceEnvironment{nullptr, ApiOrigin{"http", "127.0.0.1", fixture.port()}});
        LocalService &service = fixture.service();
        auto *api = container.read<BaseApiClient>();

        // Two calls in a row share one connection.
        const auto first = testsupport::awaitTask(api->sendEnvelopeRequest("GET", "/api/test/envelope/peer"));
        const auto second = testsupport::awaitTask(api->sendEnvelopeRequest("GET", "/api/test/envelope/peer"));
        QVERIFY2(first.isOk() && second.isOk(), qPrintable(first.toString() + second.toString()));
        QCOMPARE(second.value().toObject().value("peer"), first.value().toObject().value("peer"));

        const auto stream = api->sendRawSseRequest(std::nullopt, "/api/test/sse/script");
        int events = 0;
        bool ended = false;
        const StreamSubscription subscription = stream.stream.listen([&events](const SseEvent &) { ++events; }, {},
                                                                     [&ended]() { ended = true; });
        QTRY_VERIFY(ended);
        QCOMPARE(events, 4);

        QVERIFY(testsupport::awaitTask(container.read<AppAnalyticsService>()->track("home_action")));
        QCOMPARE(coreRoutesState(service).analyticsEvents.size(), 1);

        // No cookie comes back and no answer is served from a cache.
        service.clearRequests();
        for (int i = 0; i < 2; ++i)
            QVERIFY(testsupport::awaitTask(api->sendEnvelopeRequest("GET", "/api/test/envelope/set-cookie")).isOk());
        QCOMPARE(service.requests().size(), 2);
        QVERIFY(service.requests().constLast().header("Cookie").isEmpty());

        // The presigned upload goes through the same manager, without the client's headers.
        auto *imports = container.read<ResumeImportJobApi>();
        const ResumeImportUploadFileApiModel file{"cv.pdf", "application/pdf", QByteArray(2048, 'u')};
        const auto target = testsupport::awaitTask(imports->createUploadTarget(file));
        QVERIFY2(target.isOk(), qPrintable(target.toString()));
        QVERIFY(testsupport::awaitTask(imports->uploadToTarget(target.value(), file, {})).isOk());
        QCOMPARE(resumeRoutesState(service).uploads.constLast().body.size(), 2048);

        QCOMPARE(ManagerCensus::made(), 1);
        QCOMPARE(ManagerCensus::alive(), QList<QNetworkAccessManager *>{container.network()});
    }
};

KESTROVA_TEST_MAIN(TestNetworkManager)
#include "tst_network_manager.moc"
