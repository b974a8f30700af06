#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/onboarding/onboarding_progress.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "mock_interview_plan_routes.h"
#include "onboarding_routes.h"
#include "routing/route_extras.h"
#include "ui/app_scene.h"
#include "ui/core/utils/accessible_dialogs.h"
#include "ui/mock_interview/view_models/mock_interview_live_callback.h"
#include "ui/onboarding/onboarding_ready_fakes.h"
#include "ui/onboarding/view_models/onboarding_page.h"
#include "ui/onboarding/view_models/onboarding_target_job_model.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

// The onboarding as a new account meets it, against the local stand-in of the service.
class TestOnboardingScreens : public QObject {
    Q_OBJECT

    // The account the running test signed in as, whose records cleanup() removes.
    inline static std::optional<QString> s_account;
    static std::optional<QString> signedInAccount(AppScene &app)
    {
        s_account = app.signedInAccount();
        return s_account;
    }

    // Signed in as an account without a resume that the service wants onboarded.
    static bool openOnboarding(AppScene &app)
    {
        onboardingRoutesState(app.stub()).showOnboarding = true;
        if (!app.start() || !app.signIn() || !signedInAccount(app))
            return false;
        return QTest::qWaitFor([&] { return app.item(QStringLiteral("onboardingImportPage")) != nullptr; }, testsupport::kEventWaitMs);
    }
    static OnboardingPage *page(AppScene &app)
    {
        RouteEntry *entry = app.mainApp->router()->visibleEntry();
        return entry ? qobject_cast<OnboardingPage *>(entry->viewModel()) : nullptr;
    }
    static QUrl file(QTemporaryDir &dir, const QString &name, qint64 size)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            qFatal("cannot write the file");
        return QUrl::fromLocalFile(f.fileName());
    }

    // Signed in and at home, then at the onboarding's ready step over a prepared plan with
    // these topics; the microphone checks follow the script.
    static bool openReady(AppScene &app, const std::shared_ptr<EngineScript> &script, const QStringList &topics)
    {
        app.container->replace<MockInterviewAudioEngineFactory>(
            ServiceContainer::Kind::Plain, [script](ServiceContainer &) { return new ScriptedEngines(script); });
        MockInterviewPlanRoutesState &plans = mockInterviewPlanRoutesState(app.stub());
        plans.topics = topics;
        plans.activeReads = 0;
        plans.addPlan();
        if (!app.start() || !app.signIn()
            || !QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs))
            return false;
        const std::optional<QString> account = signedInAccount(app);
        if (!account)
            return false;
        OnboardingProgress record = OnboardingProgress::fresh(*account, QDateTime::currentMSecsSinceEpoch());
        record.step = OnboardingStep::ready;
        record.fitAttemptId = plans.plans.first().fitAttemptId;
        record.jdPresetLabel = QStringLiteral("Backend engineer");
        if (testsupport::awaitTask(app.container->read<OnboardingProgressStore>()->write(record)).isError())
            return false;
        onboardingRoutesState(app.stub()).showOnboarding = true;
        app.mainApp->router()->push(QStringLiteral("/onboarding"));
        return QTest::qWaitFor(
            [&] {
                OnboardingPage *onboarding = page(app);
                return onboarding && onboarding->flow()->protocolStatus() && app.item(QStringLiteral("onboardingReadyStart"));
            },
            testsupport::kEventWaitMs);
    }
    // Topic rows shown on the page, walked through the item tree (delegates are not their
    // repeater's QObject children).
    static int shownTopics(QQuickItem *from)
    {
        if (!from || !from->isVisible())
            return 0;
        int shown = from->objectName() == QLatin1String("onboardingReadyTopic");
        for (QQuickItem *child : from->childItems())
            shown += shownTopics(child);
        return shown;
    }
    // The accessible name of the dialog that holds the named item, and the texts it puts on
    // the bus.
    static QStringList dialogOnTheBus(AppScene &app, const QString &inside)
    {
        QAccessibleInterface *dialog = nullptr;
        for (QQuickItem *item = app.item(inside); item && !dialog; item = item->parentItem()) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
            if (node && node->role() == QAccessible::Dialog)
                dialog = node;
        }
        if (!dialog)
            return {};
        QStringList texts{dialog->text(QAccessible::Name)};
        const std::function<void(QAccessibleInterface *)> collect = [&](QAccessibleInterface *node) {
            if (node->role() == QAccessible::StaticText)
                texts.append(node->text(QAccessible::Name));
            for (int i = 0; i < node->childCount(); ++i)
                collect(node->child(i));
        };
        collect(dialog);
        return texts;
    }
    // The onboarding, its flow and the target job page's model; all null until the page shows.
    struct TargetJob {
        OnboardingPage *onboarding = nullptr;
        OnboardingFlowViewModel *flow = nullptr;
        OnboardingTargetJobModel *model = nullptr;
    };
    // Past the import page with a resume (a file in the folder), on the target job page.
    static TargetJob openTargetJob(AppScene &app, QTemporaryDir &dir)
    {
        if (!openOnboarding(app))
            return {};
        OnboardingPage *onboarding = page(app);
        onboarding->dropResume({file(dir, QStringLiteral("Backend CV.pdf"), 2048)});
        if (!QTest::qWaitFor([&] { return app.item(QStringLiteral("onboardingTargetJobPage")) != nullptr; }, testsupport::kEventWaitMs))
            return {};
        QQuickItem *shown = app.item(QStringLiteral("onboardingTargetJobPage"));
        OnboardingTargetJobModel *model = shown ? shown->property("model").value<OnboardingTargetJobModel *>() : nullptr;
        // The paste shortcut answers only in the window that has the keyboard; without a
        // window manager (Xvfb) nobody else hands it over.
        app.window.requestActivate();
        if (!model || !QTest::qWaitForWindowActive(&app.window))
            return {};
        return TargetJob{onboarding, onboarding->flow(), model};
    }
    // The resume import the test started has finished: an 8 MiB file takes seconds to upload
    // to the stand-in, many more on a busy machine.
    static bool importFinished(OnboardingPage *onboarding)
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<OnboardingProgress> &progress = onboarding->flow()->progress();
                return progress && progress->resumeId;
            },
            30000);
    }
    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x66, 0x99));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    static QUrl writeFile(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the file");
        return QUrl::fromLocalFile(f.fileName());
    }
    static QQuickItem *scrollerOf(QQuickItem *item)
    {
        QQuickItem *view = item->parentItem();
        while (view && !view->inherits("QQuickFlickable"))
            view = view->parentItem();
        return view;
    }

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        installAccessibleDialogs(); // as the app's entry does
    }
    void init() { testsupport::failOnQmlWarnings(); }
    // The preferences outlive the scene. Whatever a test leaves there, a failed one too, the
    // next starts a new onboarding with no resume import to take up again.
    void cleanup()
    {
        const std::optional<QString> account = std::exchange(s_account, std::nullopt);
        if (!account)
            return;
        SharedPreferencesService preferences(PreferencesStore::shared(), nullptr);
        SharedPreferencesOnboardingProgressStore progress(&preferences);
        QVERIFY(testsupport::awaitTask(progress.clear(*account)).isOk());
        QVERIFY(AppScene::clearPendingImports(*account));
    }

    void screenAndImportPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("button");
        for (const char *language : {"zh", "en"}) {
            const QString button = QLatin1String(language) == QLatin1String("zh") ? QStringLiteral("导入简历")
                                                                                   : QStringLiteral("Import resume");
            QTest::newRow(qPrintable(QStringLiteral("600-%1").arg(language))) << 600 << 900 << language << button;
            QTest::newRow(qPrintable(QStringLiteral("1000-%1").arg(language))) << 1000 << 700 << language << button;
            QTest::newRow(qPrintable(QStringLiteral("1440-%1").arg(language))) << 1440 << 900 << language << button;
        }
    }
    // A new account lands on the onboarding's import page; pictures at three widths.
    void screenAndImportPage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, language);
        QFETCH(QString, button);
        AppScene app(QSize(width, height), language);
        QVERIFY(openOnboarding(app));
        QCOMPARE(app.location(), QStringLiteral("/onboarding"));
        QCOMPARE(app.text(QStringLiteral("onboardingImportButton")), button);
        QVERIFY(app.item(QStringLiteral("onboardingSkip")));
        QVERIFY(!app.item(QStringLiteral("onboardingBack")));
        QTest::qWait(300);
        const QImage image = app.picture();
        QVERIFY2(!image.isNull(), "the page drew next to nothing");
        QVERIFY(testsupport::savePicture(image, QStringLiteral("onboarding_pictures"),
                                         QStringLiteral("onboarding-import-%1").arg(QTest::currentDataTag())));
    }

    // Dropped files: the wrong format, too large and empty ones are refused with their
    // texts; a PDF of exactly 8 MiB starts the import and moves on.
    void droppedFiles()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openOnboarding(app));
        OnboardingPage *onboarding = page(app);
        QVERIFY(onboarding);
        QTemporaryDir dir;
        const qint64 limit = 8 * 1024 * 1024;
        const QList<QPair<QUrl, QString>> refused{
            {file(dir, QStringLiteral("cv.doc"), 1024), QStringLiteral("只支持 PDF、Word 格式的简历")},
            {file(dir, QStringLiteral("big.pdf"), limit + 1), QStringLiteral("简历文件不能超过 8MB，请压缩后重试")},
            {file(dir, QStringLiteral("empty.pdf"), 0), QStringLiteral("读取文件失败，请换一份简历重试")}};
        for (const auto &[url, text] : refused) {
            onboarding->dropResume({url});
            QTRY_COMPARE(app.toasts().value(app.toasts().size() - 1), text);
            QTRY_VERIFY(!onboarding->importBusy());
            QCOMPARE(onboarding->flow()->step(), OnboardingStep::importResume);
        }
        onboarding->dropResume({file(dir, QStringLiteral("CV.PDF"), limit), file(dir, QStringLiteral("x.doc"), 10)});
        QTRY_COMPARE(onboarding->flow()->step(), OnboardingStep::targetJob);
        QCOMPARE(onboarding->flow()->resumeFileName(), std::optional<QString>(QStringLiteral("CV.PDF")));
        QTRY_VERIFY(app.item(QStringLiteral("onboardingTargetJobPage")));
        QVERIFY(!app.item(QStringLiteral("onboardingStepUnavailable")));
        QVERIFY(importFinished(onboarding));
    }

    void targetJobPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("screenshots");
        for (const char *language : {"zh", "en"}) {
            for (const int screenshots : {0, 2}) {
                const QString tag = QStringLiteral("%1-%2-%3");
                QTest::newRow(qPrintable(tag.arg(600).arg(language).arg(screenshots))) << 600 << 900 << language << screenshots;
                QTest::newRow(qPrintable(tag.arg(1000).arg(language).arg(screenshots))) << 1000 << 700 << language << screenshots;
                QTest::newRow(qPrintable(tag.arg(1440).arg(language).arg(screenshots))) << 1440 << 900 << language << screenshots;
            }
        }
    }
    // A preset replaces what was typed, with the caret and the view back at the start, and
    // typing unselects it; pictures at three widths, with and without screenshots.
    void targetJobPage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, language);
        QFETCH(int, screenshots);
        AppScene app(QSize(width, height), language);
        QTemporaryDir dir;
        const auto [onboarding, flow, model] = openTargetJob(app, dir);
        QVERIFY(model);
        QAbstractItemModelTester presetsTester(model->presets(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester imagesTester(model->images(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->presets()->count(), 6);
        QQuickItem *field = app.item(QStringLiteral("onboardingJdField"));
        QVERIFY(field);
        QVERIFY(!app.item(QStringLiteral("onboardingJdSubmit"))->isEnabled());

        const QString typed = QStringLiteral("Backend engineer\n").repeated(60);
        field->setProperty("text", typed);
        field->setProperty("cursorPosition", typed.size());
        QCOMPARE(flow->jdDraft(), typed);
        QQuickItem *view = scrollerOf(field);
        QVERIFY(view);
        QTRY_VERIFY(view->property("contentY").toDouble() > 0);

        const OnboardingJdPreset preset = onboardingJdPresets().at(1);
        const QString tile = QStringLiteral("onboardingPreset-") + preset.id;
        QVERIFY(app.clickNamed(tile));
        QCOMPARE(field->property("text").toString(), preset.jdText);
        QCOMPARE(field->property("cursorPosition").toInt(), 0);
        QCOMPARE(view->property("contentY").toDouble(), 0.0);
        QCOMPARE(flow->selectedPresetId(), std::optional<QString>(preset.id));
        QCOMPARE(model->presets()->value(1, "selected").toBool(), true);
        QCOMPARE(app.item(tile)->property("text").toString(), language == QLatin1String("en") ? preset.labelEn : preset.label);
        QVERIFY(app.item(QStringLiteral("onboardingJdSubmit"))->isEnabled());

        for (int i = 0; i < screenshots; ++i)
            testsupport::awaitTask(flow->attachJdImage(png(300 + 100 * i, 600), QStringLiteral("image/png")));
        QCOMPARE(model->images()->count(), screenshots);

        // The picture shows the page as a user leaves it: the preset chosen, the caret in the box.
        app.settle();
        QTest::qWait(300);
        const QImage image = app.picture();
        QVERIFY2(!image.isNull(), "the page drew next to nothing");
        QVERIFY(testsupport::savePicture(image, QStringLiteral("onboarding_pictures"),
                                         QStringLiteral("onboarding-target-job-%1").arg(QTest::currentDataTag())));
        if (screenshots > 0) {
            // The text stops as far above the thumbnails' remove buttons when it runs past the
            // box (the preset at 600 and 1000 px) as when it fits (1440 px).
            QQuickItem *textView = app.item(QStringLiteral("onboardingJdScroll"));
            QQuickItem *remove = app.item(QStringLiteral("onboardingJdRemove"));
            QVERIFY(textView && remove);
            const qreal textEnd = field->mapToScene(QPointF(0, field->property("topPadding").toReal()
                                                                   + field->property("contentHeight").toReal()))
                                      .y();
            const qreal shownEnd = std::min(textEnd, textView->mapToScene(QPointF(0, textView->height())).y());
            const qreal gap = remove->mapToScene(QPointF(0, 0)).y() - shownEnd;
            QVERIFY2(gap >= 10, qPrintable(QStringLiteral("%1 px between the text and the thumbnails").arg(gap)));
        }

        // Typing unselects the tile once the text is no longer the preset's.
        field->forceActiveFocus();
        app.keys(QStringLiteral("x"));
        QCOMPARE(flow->jdDraft(), QStringLiteral("x") + preset.jdText);
        QCOMPARE(flow->selectedPresetId(), std::nullopt);
        QCOMPARE(model->presets()->value(1, "selected").toBool(), false);
        QVERIFY(importFinished(onboarding));
    }

    // Screenshots by paste, pick and drop: the count on the upload link, no start while one
    // uploads, and the texts for unreadable and unsupported files.
    void targetJobScreenshots()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QTemporaryDir dir;
        const auto [onboarding, flow, model] = openTargetJob(app, dir);
        QVERIFY(model);
        QAbstractItemModelTester imagesTester(model->images(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(app.text(QStringLiteral("onboardingJdUploadText")), QStringLiteral("上传截图"));

        // Blank text beside an image: Ctrl+V with the focus on the page attaches the image.
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("  \n "));
        mime->setImageData(QImage::fromData(png(40, 80)));
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(&app.window, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(flow->jdImages().size(), 1);
        QCOMPARE(flow->jdDraft(), QString());
        QCOMPARE(app.text(QStringLiteral("onboardingJdUploadText")), QStringLiteral("上传截图 1/3"));
        QTRY_VERIFY(flow->jdImages().at(0).uploadedKey.has_value());
        QVERIFY(app.item(QStringLiteral("onboardingJdSubmit"))->isEnabled());

        // While a screenshot uploads, "开始准备" waits.
        QCoro::Task<> upload = flow->attachJdImage(png(30, 60), QStringLiteral("image/png"));
        QCOMPARE(app.text(QStringLiteral("onboardingJdUploadText")), QStringLiteral("上传截图 2/3"));
        QVERIFY(!app.item(QStringLiteral("onboardingJdSubmit"))->isEnabled());
        testsupport::awaitTask(std::move(upload));
        QVERIFY(app.item(QStringLiteral("onboardingJdSubmit"))->isEnabled());

        // An unreadable file named like a PNG, as the picker's answer (the dialog itself is
        // not opened here).
        model->imagePicked(writeFile(dir, QStringLiteral("broken.png"), QByteArray("not an image")));
        QTRY_VERIFY(app.toasts().contains(QStringLiteral("无法读取这张图片，请换一张截图重试。")));
        QTRY_VERIFY(!model->picking());
        QCOMPARE(flow->jdImages().size(), 2);

        // A folder and a GIF are refused; the upper-case JPEG beside them is taken.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shots")));
        QImage jpeg(50, 90, QImage::Format_RGB32);
        jpeg.fill(Qt::white);
        QVERIFY(jpeg.save(dir.filePath(QStringLiteral("JOB.JPEG")), "JPEG"));
        model->dropImages({QUrl::fromLocalFile(dir.filePath(QStringLiteral("shots"))),
                           writeFile(dir, QStringLiteral("anim.gif"), png(10, 10)),
                           QUrl::fromLocalFile(dir.filePath(QStringLiteral("JOB.JPEG")))});
        QTRY_VERIFY(app.toasts().contains(QStringLiteral("只支持 PNG、JPG 格式的截图")));
        QTRY_COMPARE(flow->jdImages().size(), 3);
        QCOMPARE(app.text(QStringLiteral("onboardingJdUploadText")), QStringLiteral("上传截图 3/3"));
        QVERIFY(!app.item(QStringLiteral("onboardingJdUpload"))->isEnabled());
        QVERIFY(!app.item(QStringLiteral("onboardingJdAddTile")));

        // A fourth, pasted, is refused by the flow with its text above the button.
        testsupport::awaitTask(model->pasteImage());
        QCOMPARE(flow->jdImages().size(), 3);
        QCOMPARE(app.text(QStringLiteral("onboardingJdError")), QStringLiteral("最多上传 3 张截图"));

        // The remove button takes its screenshot away (pressed as a screen reader does: the
        // notices cover the thumbnails for a while).
        const QString first = flow->jdImages().at(0).id;
        QQuickItem *remove = app.item(QStringLiteral("onboardingJdRemove"));
        QVERIFY(remove);
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(remove);
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("删除这张截图"));
        QVERIFY(button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(flow->jdImages().size(), 2);
        QVERIFY(flow->jdImages().at(0).id != first);
        QVERIFY(app.item(QStringLiteral("onboardingJdAddTile")));
        QVERIFY(importFinished(onboarding));
    }

    // Ctrl+V with the focus outside the box puts clipboard text at the box's end, or where
    // its caret was, and focuses the box; inside the box the field pastes at its caret.
    void targetJobPastedText()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("en"));
        QTemporaryDir dir;
        const auto [onboarding, flow, model] = openTargetJob(app, dir);
        QVERIFY(model);
        QQuickItem *field = app.item(QStringLiteral("onboardingJdField"));
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("Go developer"));
        QVERIFY(!field->hasActiveFocus());

        QGuiApplication::clipboard()->setText(QStringLiteral(", Kubernetes"));
        QTest::keyClick(&app.window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(flow->jdDraft(), QStringLiteral("Go developer, Kubernetes"));
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("cursorPosition").toInt(), flow->jdDraft().size());

        // Inside the box, at the caret.
        field->setProperty("cursorPosition", 2);
        QGuiApplication::clipboard()->setText(QStringLiteral(" (Golang)"));
        QTest::keyClick(&app.window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(flow->jdDraft(), QStringLiteral("Go (Golang) developer, Kubernetes"));

        // A click beside the controls takes the focus away; the next paste goes where the caret was.
        QQuickItem *page = app.item(QStringLiteral("onboardingTargetJobPage"));
        QTest::mouseClick(&app.window, Qt::LeftButton, {},
                          page->mapToScene(QPointF(10, page->height() - 10)).toPoint());
        QTRY_VERIFY(!field->hasActiveFocus());
        QGuiApplication::clipboard()->setText(QStringLiteral("!"));
        QTest::keyClick(&app.window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(flow->jdDraft(), QStringLiteral("Go (Golang)! developer, Kubernetes"));
        QCOMPARE(flow->jdImages().size(), 0);
        QVERIFY(importFinished(onboarding));
    }

    // Skip asks first, then dismisses on the service, shows the paywall and goes home; a
    // failed dismissal keeps the onboarding open with a notice.
    void skipGoesThroughThePaywall()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openOnboarding(app));
        OnboardingRoutesState &state = onboardingRoutesState(app.stub());

        // Continue keeps everything.
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkip")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkipContinue")));
        QTRY_VERIFY(!app.item(QStringLiteral("onboardingSkipContinue"))); // the dialog has gone
        QCOMPARE(app.bodies("/api/onboarding/dismiss").size(), 0);

        state.failDismiss = true;
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkip")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkipConfirm")));
        QTRY_VERIFY(!app.item(QStringLiteral("onboardingSkipConfirm")));
        QTRY_VERIFY(app.toasts().contains(QStringLiteral("网络不太稳定，请稍后再试")));
        QCOMPARE(app.location(), QStringLiteral("/onboarding"));
        QVERIFY(!app.item(QStringLiteral("paywallClose")));

        state.failDismiss = false;
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkip")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingSkipConfirm")));
        QTRY_VERIFY(app.item(QStringLiteral("paywallClose")));
        QCOMPARE(app.bodies("/api/onboarding/dismiss").size(), 2);
        QVERIFY(!state.showOnboarding);
        QVERIFY(app.clickNamed(QStringLiteral("paywallClose")));
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
    }

    void readyPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shows"); // "topics", "no-topics", "denied", "unsupported"
        for (const char *shows : {"topics", "no-topics", "denied", "unsupported"}) {
            for (const char *language : {"zh", "en"}) {
                for (const QSize size : {QSize(600, 900), QSize(1000, 700), QSize(1440, 900)})
                    QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3").arg(shows).arg(size.width()).arg(language)))
                        << size.width() << size.height() << language << shows;
            }
        }
    }
    // The ready page: three of the plan's four topics or no card, the job line, the refused
    // microphone with its way to the settings, and the not-supported dialog on the bus;
    // pictures of each.
    void readyPage()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, language);
        QFETCH(QString, shows);
        const bool zh = language == QLatin1String("zh");
        auto script = std::make_shared<EngineScript>();
        if (shows == QLatin1String("denied")) {
            script->permission = Status::undetermined;
            script->afterRequest = Status::denied;
        }
        if (shows == QLatin1String("unsupported"))
            script->support.voiceProcessingAvailable = false;
        const QStringList topics = shows == QLatin1String("no-topics")
                                       ? QStringList{}
                                       : QStringList{"Caching and message queues", "SQL tuning on large tables",
                                                     "Incident reviews", "Code review"};
        AppScene app(QSize(width, height), language);
        QVERIFY(openReady(app, script, topics));
        const QString start = zh ? QStringLiteral("开始面试") : QStringLiteral("Start the interview");
        QCOMPARE(app.text(QStringLiteral("onboardingReadyStart")), start);
        QCOMPARE(app.text(QStringLiteral("onboardingReadyJob")),
                 zh ? QStringLiteral("Backend engineer · 按你的简历出的题")
                    : QStringLiteral("Backend engineer · Questions drawn from your resume"));
        QCOMPARE(shownTopics(app.item(QStringLiteral("onboardingReadyPage"))), topics.isEmpty() ? 0 : 3);
        QVERIFY(app.item(QStringLiteral("onboardingBack")));
        QVERIFY(app.pressableNames().contains(start));

        if (shows == QLatin1String("denied")) {
            QVERIFY(app.clickNamed(QStringLiteral("onboardingReadyStart")));
            QTRY_VERIFY(app.item(QStringLiteral("onboardingReadySettings")));
            QCOMPARE(app.text(QStringLiteral("onboardingReadyProblem")),
                     zh ? QStringLiteral("需要麦克风权限才能开始模拟面试。请在系统设置里允许Kestrova使用麦克风，再回来点开始。")
                        : QStringLiteral("The mock interview needs the microphone. Allow Kestrova to use it in the "
                                         "system settings, then come back and press start."));
            QTRY_VERIFY(app.pressableNames().contains(zh ? QStringLiteral("去设置") : QStringLiteral("Open settings")));
        }
        if (shows == QLatin1String("unsupported")) {
            QVERIFY(app.clickNamed(QStringLiteral("onboardingReadyStart")));
            QTRY_VERIFY(app.item(QStringLiteral("onboardingReadyEndOk")));
            const QStringList bus = dialogOnTheBus(app, QStringLiteral("onboardingReadyEndOk"));
            QCOMPARE(bus.value(0), zh ? QStringLiteral("这台电脑暂时不能模拟面试")
                                      : QStringLiteral("Mock interviews can't run here yet"));
            QVERIFY2(bus.size() > 1 && bus.last().startsWith(zh ? QStringLiteral("模拟面试需要电脑支持通话降噪")
                                                                : QStringLiteral("The mock interview needs echo")),
                     qPrintable(bus.join(" | ")));
            // The dialog's button is pressable once its opening transition has run, which on a
            // loaded machine ends after the dialog's items exist.
            QTRY_VERIFY(app.pressableNames().contains(zh ? QStringLiteral("知道了") : QStringLiteral("Got it")));
            QCOMPARE(script->calls, QStringList{"support"}); // no permission asked
        }
        QTest::qWait(300);
        const QImage image = app.picture();
        QVERIFY2(!image.isNull(), "the page drew next to nothing");
        QVERIFY(testsupport::savePicture(image, QStringLiteral("onboarding_pictures"),
                                         QStringLiteral("onboarding-ready-%1").arg(QTest::currentDataTag())));
    }

    // A computer without echo cancellation: the dialog, then the onboarding ends as skipped
    // through the paywall, and no permission was asked.
    void unsupportedComputerSkips()
    {
        auto script = std::make_shared<EngineScript>();
        script->support.voiceProcessingAvailable = false;
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openReady(app, script, {QStringLiteral("Caching")}));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingReadyStart")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingReadyEndOk")));
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("paywallClose")), testsupport::kEventWaitMs);
        QCOMPARE(app.bodies("/api/onboarding/dismiss").size(), 1);
        QCOMPARE(script->calls, QStringList{"support"});
        QCOMPARE(script->made, 1);
        QCOMPARE(script->disposed, 1);
        QCOMPARE(app.bodies("/api/mock-interview/prepare").size(), 0);
        QVERIFY(app.clickNamed(QStringLiteral("paywallClose")));
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
    }

    void trialRoundTrip_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::newRow("ended") << true;
        QTest::newRow("left early") << false;
    }
    // Start opens the trial's live route; its end, when the route returns, finishes the
    // onboarding through the paywall. Left early while the session runs, the page offers
    // to go back to it.
    void trialRoundTrip()
    {
        QFETCH(bool, ended);
        auto script = std::make_shared<EngineScript>();
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openReady(app, script, {QStringLiteral("Caching")}));
        onboardingRoutesState(app.stub()).showOnboarding = !ended;
        QVERIFY(app.clickNamed(QStringLiteral("onboardingReadyStart")));
        QTRY_VERIFY_WITH_TIMEOUT(app.location().startsWith(QStringLiteral("/mock-interview/live?session_id=")), testsupport::kEventWaitMs);
        AppRouter *router = app.mainApp->router();
        const auto extra = router->visibleEntry()->extra().value<MockInterviewLiveRouteExtra>();
        QCOMPARE(app.location(), mockInterviewLiveLocation(extra.sessionId));
        QCOMPARE(extra.onboardingTrial, std::optional<bool>(true));
        QCOMPARE(extra.rawJdTitle.value_or(QString()), QStringLiteral("Backend engineer"));
        QVERIFY(extra.callback);
        if (ended)
            extra.callback->notify(QStringLiteral("completed"));
        router->pop();
        if (ended) {
            QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("paywallClose")), testsupport::kEventWaitMs);
            QVERIFY(app.clickNamed(QStringLiteral("paywallClose")));
            QTRY_COMPARE(app.location(), QStringLiteral("/"));
            return;
        }
        QTRY_COMPARE(app.location(), QStringLiteral("/onboarding"));
        QTRY_COMPARE(app.text(QStringLiteral("onboardingReadyStart")), QStringLiteral("回到面试"));
        QVERIFY(app.pressableNames().contains(QStringLiteral("回到面试")));
    }

    // Back to the analysis and forward again: a fresh page with a model of its own, the one
    // before it gone.
    void backAndForwardMakesAFreshPage()
    {
        auto script = std::make_shared<EngineScript>();
        script->permission = Status::denied;
        script->afterRequest = Status::denied;
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openReady(app, script, {QStringLiteral("Caching")}));
        OnboardingPage *onboarding = page(app);
        QVERIFY(app.clickNamed(QStringLiteral("onboardingReadyStart")));
        QTRY_VERIFY(app.item(QStringLiteral("onboardingReadySettings")));
        QVERIFY(app.clickNamed(QStringLiteral("onboardingBack")));
        QTRY_COMPARE(onboarding->flow()->step(), OnboardingStep::analysis);
        QVERIFY(!app.item(QStringLiteral("onboardingReadyPage")));
        testsupport::awaitTask(onboarding->flow()->openInterviewer());
        QTRY_VERIFY(app.item(QStringLiteral("onboardingReadyStart")));
        QVERIFY(!app.item(QStringLiteral("onboardingReadySettings"))); // the refusal was the old page's
        QTRY_COMPARE(onboarding->findChildren<OnboardingReadyModel *>(Qt::FindDirectChildrenOnly).size(), 1);
    }
};

KESTROVA_WEB_VIEW_TEST_MAIN(TestOnboardingScreens)
#include "tst_onboarding_screens.moc"
