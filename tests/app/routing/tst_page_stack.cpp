#include "config/providers_remote.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "routing/app_router.h"
#include "test_environment.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>

// The router's pages as QML shows them: each page gets its view model as a required
// property, and the view model stays until the page's item is gone.
class TestPageStack : public QObject {
    Q_OBJECT

    class SignedOut : public AuthRepository {
    public:
        QCoro::Task<bool> isAuthenticated() override { co_return false; }
    };

    struct Scene {
        SignedOut auth;
        ServiceContainer services;
        AppRouter router{&auth, &services};
        QQuickView view;

        bool load()
        {
            // The sign-in page's view model reads the app's services; nothing here calls out.
            providersRemote(services, ServiceEnvironment{nullptr, ApiOrigin{QStringLiteral("http"),
                                                                             QStringLiteral("127.0.0.1"), 9}});
            view.engine()->addImportPath(QStringLiteral("qrc:/"));
            view.setInitialProperties({{QStringLiteral("router"), QVariant::fromValue(&router)}});
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(800, 600);
            view.setSource(QUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/PageStack.qml")));
            if (view.status() != QQuickView::Ready) {
                for (const auto &e : view.errors())
                    qWarning() << e.toString();
                return false;
            }
            view.show();
            return QTest::qWaitForWindowExposed(&view);
        }
        // The page item the stack shows now.
        QQuickItem *currentPage() const { return view.rootObject()->property("currentItem").value<QQuickItem *>(); }
    };

private slots:
    void init()
    {
        // A page that misses a required property, gets one it does not declare, or reads a
        // view model that is already gone says so in a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("required|non-existent property|TypeError")));
    }

    void pageHoldsItsViewModelToTheEnd()
    {
        Scene scene;
        QVERIFY(scene.load());
        QTRY_COMPARE(scene.router.location(), QStringLiteral("/landing"));
        QTRY_VERIFY(scene.currentPage());
        QQuickItem *landing = scene.currentPage();
        QCOMPARE(landing->property("viewModel").value<QObject *>(), scene.router.visibleEntry()->viewModel());
        QVERIFY(scene.router.visibleEntry()->viewModel()->inherits("LandingViewModel"));

        // The landing page's Start opens the sign-in route.
        QQuickItem *signIn = nullptr;
        for (QQuickItem *start : landing->findChildren<QQuickItem *>(QStringLiteral("landing-start"))) {
            if (start->isVisible())
                signIn = start;
        }
        QVERIFY(signIn);
        QTest::mouseClick(&scene.view, Qt::LeftButton, {},
                          signIn->mapToScene(QPointF(signIn->width() / 2, signIn->height() / 2)).toPoint());
        QTRY_COMPARE(scene.router.location(), QStringLiteral("/login"));
        QTRY_VERIFY(scene.currentPage() != landing);
        QPointer<QQuickItem> login = scene.currentPage();
        QPointer<QObject> loginViewModel = scene.router.visibleEntry()->viewModel();
        QCOMPARE(login->property("viewModel").value<QObject *>(), loginViewModel.data());
        QCOMPARE(login->objectName(), QStringLiteral("loginScreen"));

        // Popped with a transition: the page animates out with its view model intact.
        QStringList gone;
        connect(login, &QObject::destroyed, this, [&gone] { gone << QStringLiteral("page"); });
        connect(loginViewModel, &QObject::destroyed, this, [&gone] { gone << QStringLiteral("viewModel"); });
        scene.router.pop();
        QCOMPARE(scene.router.location(), QStringLiteral("/landing"));
        QTRY_COMPARE(gone, (QStringList{"page", "viewModel"}));
        QCOMPARE(scene.currentPage(), landing);
    }
};

KESTROVA_GUI_TEST_MAIN(TestPageStack)
#include "tst_page_stack.moc"
