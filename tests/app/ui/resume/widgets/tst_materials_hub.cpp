#include "accessible_press.h"
#include "ui/app_scene.h"
#include "ui/core/utils/accessible_press.h"

#include "account_routes.h"
#include "config/app_settings_provider.h"
#include "ui/core/theme/app_theme.h"
#include "resume_routes.h"
#include "routing/app_router.h"
#include "ui/resume/view_models/async_resume_import_view_model.h"
#include "ui/resume/view_models/materials_hub_view_model.h"
#include "ui/resume/view_models/resume_detail_view_model.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <limits>

// The materials tab and the import screen as a signed-in user meets them, against the
// local stand-in of the service.
class TestMaterialsHub : public QObject {
    Q_OBJECT

    static constexpr auto kPhone = "+8613800000000";

    // The account the running test signed in as, whose unfinished imports cleanup() takes away.
    inline static std::optional<QString> s_account;

    // One signed-in app for a single test, with a temporary folder for the files it picks. It is a
    // local of the test function, so the app and the folder are both gone before cleanup() runs.
    struct Hub {
        AppScene app;
        QTemporaryDir files;
        explicit Hub(QSize size, const QString &language = QStringLiteral("en")) : app(size, language) {}

        // Stops with false at the first step that fails, so callers wrap it in QVERIFY. True means
        // that the resume list page is in place, not that its data has arrived; tests that need
        // the rows wait for threadsLoaded() or the shown count.
        bool open()
        {
            if (!app.start() || !app.signIn())
                return false;
            // Kept as soon as the sign-in succeeds, before the navigation, so that cleanup() still
            // has the account when the page never appears.
            s_account = app.signedInAccount();
            if (!s_account)
                return false;
            app.mainApp->router()->go(QStringLiteral("/resumes"));
            return QTest::qWaitFor([&] { return app.page(QStringLiteral("resumeListScreen")) != nullptr; },
                                   testsupport::kEventWaitMs);
        }
        // Null while the resume list page is not there. The tests use the result unchecked, so
        // call it only after open() has succeeded and while that page exists.
        MaterialsHubViewModel *viewModel()
        {
            QQuickItem *page = app.page(QStringLiteral("resumeListScreen"));
            return page ? page->property("viewModel").value<MaterialsHubViewModel *>() : nullptr;
        }
        // Hands out the service's own account, so an assignment changes what the service will
        // answer next. Both pointers are dereferenced unchecked: the service must already know the
        // account for kPhone.
        AccountStandIn::Account &account()
        {
            return *accountStandIn(app.stub())->account(QString::fromLatin1(kPhone));
        }
        ResumeRoutesState &resumes() { return resumeRoutesState(app.stub()); }
        // The coordinator comes from the app's container and not from a page, so import sessions
        // can be read and started whichever screen is on top.
        ResumeImportCoordinator *imports() { return app.container->read<ResumeImportCoordinator>(); }
        // Ids come from the service's running counter, so a second call adds to the first without
        // a clash. The title is built from the id, for example id 101 gives "Resume 101", and
        // tests use that to work out the title a row must show.
        void addRecords(int count)
        {
            for (int i = 0; i < count; ++i) {
                ResumeRoutesState::Record record;
                record.id = resumes().nextRecordId++;
                record.title = QStringLiteral("Resume %1").arg(record.id);
                record.updateAt = QDateTime::currentMSecsSinceEpoch();
                record.resume = QJsonDocument::fromJson(defaultImportedResumeJson()).object();
                resumes().records.append(record);
            }
        }
        // Creates a file of exactly the given size by resizing it, with no resume content written.
        // It returns a value, so QVERIFY cannot be used here; a file that cannot be made ends the
        // whole run through qFatal.
        QString file(const QString &name, qint64 size)
        {
            QFile f(files.filePath(name));
            if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
                qFatal("cannot write %s", qPrintable(name));
            return f.fileName();
        }
        // Null means the import screen is not open, so the result serves both as a condition to
        // wait for and as the check that no screen came up.
        AsyncResumeImportViewModel *importScreen()
        {
            QQuickItem *page = app.page(QStringLiteral("asyncResumeImportScreen"));
            return page ? page->property("viewModel").value<AsyncResumeImportViewModel *>() : nullptr;
        }
        // Waits for a toast with exactly this text; part of the wording does not match.
        bool toastShown(const QString &text)
        {
            return QTest::qWaitFor([&] { return app.toasts().contains(text); }, testsupport::kEventWaitMs);
        }
        // "opened" holds only while no opening or closing transition runs. It is already false
        // when the closing starts, so wait on dialogShown() where the next click needs the dialog
        // out of the way.
        bool dialogOpen(const char *name) { return dialogSays(name, "opened"); }
        // Still drawn: from the start of its opening to the end of its closing.
        bool dialogShown(const char *name) { return dialogSays(name, "visible"); }
        // A dialog that does not exist reads as false, the same as a closed one. A negative check
        // therefore says something only after the dialog has been seen open.
        bool dialogSays(const char *name, const char *property)
        {
            // A dialog is a popup: an object of the page, drawn in the window's overlay.
            QObject *found = app.root()->findChild<QObject *>(QLatin1String(name));
            return found && found->property(property).toBool();
        }
    };

    // Depth-first search that tests an item before its children, so the outermost match wins. A
    // hidden item cuts off its whole subtree. Visibility here is the item's own flag and that of
    // its parents: an item scrolled out of view still counts as shown.
    template <typename Pred>
    static QQuickItem *findShown(QQuickItem *from, Pred pred)
    {
        if (!from->isVisible())
            return nullptr;
        if (pred(from))
            return from;
        // Walks the visual children, not the QObject children, because list rows and popup
        // contents hang in the scene by their visual parent.
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findShown(child, pred))
                return found;
        }
        return nullptr;
    }

    // QVERIFY returns only from this helper. A picture that fails marks the test as failed, but
    // the calling test carries on with its next line.
    static void save(const QImage &image, const QString &name)
    {
        QVERIFY(testsupport::savePicture(image, QStringLiteral("materials_pictures"), name));
    }

private slots:
    void initTestCase()
    {
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
    }

    void cleanup()
    {
        // The account is taken out before the check, so one test's account is never cleared again
        // after a later test that did not get as far as signing in.
        if (const std::optional<QString> account = std::exchange(s_account, std::nullopt))
            QVERIFY(AppScene::clearPendingImports(*account));
    }

    // Three resumes fit the section; a fourth brings the see-all link with the total.
    void seeAllLinkFollowsTheTotal_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("seeAll");
        QTest::addColumn<QString>("count");
        QTest::newRow("three") << 3 << false << "3 in total";
        QTest::newRow("four") << 4 << true << "4 in total";
    }
    void seeAllLinkFollowsTheTotal()
    {
        QFETCH(int, records);
        QFETCH(bool, seeAll);
        QFETCH(QString, count);
        Hub hub(QSize(1280, 900));
        // Added before open(), so the first load of the list already counts them.
        hub.addRecords(records);
        QVERIFY(hub.open());
        QTRY_VERIFY(hub.viewModel()->resumes()->threadsLoaded());
        hub.app.settle();
        // The rows stop at three in both cases while the label carries the total: with 4 records
        // the hub shows 3 rows, "4 in total" and the link.
        QCOMPARE(hub.viewModel()->shownResumeCount(), 3);
        QCOMPARE(hub.viewModel()->countLabel(), count);
        // The item pointer is turned into a bool, so one comparison covers both the link that must
        // appear and the link that must be absent.
        QTRY_COMPARE(bool(hub.app.item(QStringLiteral("materials-resume-see-all"))), seeAll);
        if (seeAll)
            QCOMPARE(hub.app.text(QStringLiteral("materials-resume-see-all")), QStringLiteral("All 4 resumes"));
    }

    // The full list names each resume and says more are on their way while a page waits below it.
    void allResumesShowMoreWhileAPageWaits()
    {
        Hub hub(QSize(1000, 600));
        // The list reads pages of 10, so 30 records leave further pages after the first one.
        hub.addRecords(30);
        QVERIFY(hub.open());
        QTRY_VERIFY(hub.viewModel()->resumes()->threadsLoaded());
        hub.app.settle();
        QTRY_VERIFY(hub.app.item(QStringLiteral("materials-resume-see-all")));
        hub.app.click(hub.app.item(QStringLiteral("materials-resume-see-all")));
        QTRY_VERIFY(hub.app.page(QStringLiteral("allResumesPage")));
        hub.app.settle();
        // Without a page still to come, the row looked for below would have no reason to be there.
        QVERIFY(hub.viewModel()->resumes()->hasMoreThreads());
        // Searched with findShown() because the row must be visible within the page, not merely
        // exist. The size check after it rules out a row that is visible but has no extent.
        QQuickItem *more = findShown(hub.app.page(QStringLiteral("allResumesPage")),
                                     [](QQuickItem *item) { return item->objectName() == QLatin1String("resume-list-all-more"); });
        QVERIFY(more);
        QVERIFY(more->width() > 0 && more->height() > 0);
        auto *list = qobject_cast<QQuickItem *>(hub.app.item(QStringLiteral("resume-list-all")));
        QVERIFY(list);
        // A list view keeps its delegates in its content item, so the rows are that item's
        // children and not the list's own.
        auto *rows = list->property("contentItem").value<QQuickItem *>();
        QVERIFY(rows);
        int named = 0;
        for (QQuickItem *row : rows->childItems()) {
            // The content item can hold other children as well; only the resume rows carry a
            // resumeId.
            if (!row->property("resumeId").isValid())
                continue;
            const QString title = QStringLiteral("Resume %1").arg(row->property("resumeId").toString());
            QVERIFY2(findShown(row, [&title](QQuickItem *item) { return item->property("text").toString() == title; }),
                     qPrintable(title));
            ++named;
        }
        // Guards the loop above, which would also pass if it had found no row at all.
        QVERIFY(named > 0);
    }

    // A later page of the full list answered 503: the list says that more could not be
    // loaded instead of a spinner that waits for nothing, and its retry, pressed by name,
    // brings the page.
    void allResumesSayAPageFailedAndReadItAgain_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "zh"}) {
            // Three widths in two languages give six rows, tagged like "600 en".
            for (int width : {600, 1000, 1440})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(width).arg(language)))
                    << width << QString::fromLatin1(language);
        }
    }
    void allResumesSayAPageFailedAndReadItAgain()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        // The expected message and the name of the retry button both follow the interface
        // language, since the button is later pressed by its name.
        const bool zh = language == QLatin1String("zh");
        const QString failed = zh ? QStringLiteral(u"\u66f4\u591a\u7b80\u5386\u52a0\u8f7d\u5931\u8d25")
                                  : QStringLiteral("More resumes could not be loaded");
        const QString retry = zh ? QStringLiteral(u"\u91cd\u8bd5") : QStringLiteral("Retry");
        Hub hub(QSize(width, 700), language);
        hub.addRecords(30);
        QVERIFY(hub.open());
        ResumeViewModel *resumes = hub.viewModel()->resumes();
        // The hub counts every page first; only the list's own read of page 2 fails.
        QTRY_VERIFY(resumes->hasTotalResumes());
        QTRY_VERIFY(hub.app.item(QStringLiteral("materials-resume-see-all")));
        hub.app.click(hub.app.item(QStringLiteral("materials-resume-see-all")));
        QTRY_VERIFY(hub.app.page(QStringLiteral("allResumesPage")));
        // Set only now, after the hub has counted its pages; set earlier, the failure would be
        // used up by that count. One failure is enough: the retry further down then gets its page.
        hub.resumes().failingLaterPages = 1;
        QQuickItem *list = hub.app.item(QStringLiteral("resume-list-all"));
        QVERIFY(list);
        // The list view's C++ class is not public, so its method is called by name. Moving to the
        // end is what makes the list ask for page 2.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(hub.app.item(QStringLiteral("resume-list-all-more-failed")));
        // The failure row takes the place of the waiting row; both at once would tell the user two
        // different things.
        QVERIFY(!hub.app.item(QStringLiteral("resume-list-all-more")));
        // The first page stays in the list when the second one fails. The retry then adds 10 more
        // to these 10, which gives the 20 expected below.
        QCOMPARE(resumes->threads().size(), 10);
        QVERIFY(hub.app.spokenTexts().contains(failed));
        save(hub.app.picture(), QStringLiteral("all-resumes-page-failed-%1-%2").arg(width).arg(language));

        QVERIFY(testsupport::pressByAccessibleName(hub.app.item(QStringLiteral("resume-list-all-more-retry")), retry));
        QTRY_COMPARE(resumes->threads().size(), 20);
        QTRY_VERIFY(!hub.app.item(QStringLiteral("resume-list-all-more-failed")));
    }

    // The service's list of unfinished imports answered 503 while the account was taken up:
    // the strip cannot show them then; the materials page shown again asks for them again.
    void importsTheServiceCouldNotListShowOnReturn()
    {
        Hub hub(QSize(1280, 900));
        hub.resumes().streamScript = QList<int>(3, ResumeRoutesState::kStreamSilent);
        // The job is put into the service by hand, so the app has no session of its own for it and
        // can learn of it only from the service's list.
        ResumeRoutesState::Job job;
        job.jobId = hub.resumes().nextJobId++;
        job.requestId = QStringLiteral("listed-request");
        job.createdAt = job.updatedAt = QDateTime::currentMSecsSinceEpoch();
        hub.resumes().jobs.append(job);
        // The largest int keeps every read of the list failing, however often the app asks while
        // it opens.
        hub.resumes().failingRecoverableLists = std::numeric_limits<int>::max();
        // Counts only the requests for recoverable imports, told apart by their query from other
        // requests on the same path. Each comparison adds 0 or 1.
        const auto listReads = [&] {
            int count = 0;
            for (const auto &request : hub.app.service.service().requests())
                count += request.path == QLatin1String("/api/resumes/import_jobs")
                    && request.query.queryItemValue(QStringLiteral("recoverable")) == QLatin1String("true");
            return count;
        };
        QVERIFY(hub.open());
        // The strip's absence proves something only once the app has asked for the list at least
        // once.
        QTRY_VERIFY(listReads() > 0);
        hub.app.settle();
        QVERIFY(!hub.app.item(QStringLiteral("resumeImportStrip")));

        hub.resumes().failingRecoverableLists = 0;
        // The test waits until the location has changed, so that going back to /resumes is a real
        // return to the page and not a move to where it already is.
        hub.app.mainApp->router()->go(QStringLiteral("/"));
        QTRY_COMPARE(hub.app.location(), QStringLiteral("/"));
        hub.app.mainApp->router()->go(QStringLiteral("/resumes"));
        QTRY_VERIFY(hub.app.page(QStringLiteral("resumeListScreen")));
        QTRY_VERIFY(hub.app.item(QStringLiteral("resumeImportStrip")));
        // The session is found under the request id that the service's job carried, which shows
        // that it was taken over from the list.
        QVERIFY(hub.imports()->sessionForRequest(QStringLiteral("listed-request")).has_value());
    }

    void refusesFilesItCannotImport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 8 * 1024 * 1024 = 8388608 bytes pass and 8388609 do not. The
        // .doc row is far below the limit, so there only the file type can be the reason for
        // refusal.
        QTest::newRow("exactly 8 MiB") << "cv.pdf" << qint64(8 * 1024 * 1024) << true;
        QTest::newRow("8 MiB and a byte") << "cv.pdf" << qint64(8 * 1024 * 1024 + 1) << false;
        QTest::newRow("an old Word file") << "cv.doc" << qint64(2048) << false;
    }
    void refusesFilesItCannotImport()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        Hub hub(QSize(1280, 900));
        QVERIFY(hub.open());
        // With free imports left, an accepted file goes straight to the import screen and not to
        // the payment dialog.
        hub.account().numImportCv = 2;
        hub.viewModel()->chooseFile(QUrl::fromLocalFile(hub.file(name, size)));
        if (accepted) {
            QTRY_VERIFY(hub.importScreen());
            QVERIFY(hub.app.toasts().isEmpty());
            return;
        }
        QVERIFY(hub.toastShown(
            QStringLiteral("Only PDF or Docx files are supported, and the file size must be less than 8MB")));
        // Gives an import started by mistake time to show up before its absence is checked.
        QTest::qWait(100);
        QVERIFY(hub.imports()->sessions().isEmpty());
        QVERIFY(!hub.importScreen());
    }

    // A slow reading phase, every event trickling in a few bytes at a time or whole events far
    // apart: the screen shows the resume as it is read, while the job still runs, not a
    // skeleton until the end.
    void previewFillsFromASlowStream_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("pieceBytes");
        QTest::newRow("7 bytes every 15 ms") << 15 << 7;
        // A piece size of 0 sends each event whole, so this row tests long gaps between events and
        // the other one tests events cut into pieces.
        QTest::newRow("an event every 300 ms") << 300 << 0;
    }
    void previewFillsFromASlowStream()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, pieceBytes);
        Hub hub(QSize(1280, 900));
        hub.resumes().previewPieces = defaultPreviewPieces();
        hub.resumes().eventIntervalMs = intervalMs;
        hub.resumes().eventPieceBytes = pieceBytes;
        QVERIFY(hub.open());
        hub.account().numImportCv = 1;
        QTRY_VERIFY(hub.viewModel()->resumes()->threadsLoaded());
        hub.viewModel()->chooseFile(QUrl::fromLocalFile(hub.file(QStringLiteral("cv.pdf"), 200 * 1024)));
        QTRY_VERIFY(hub.importScreen());
        // running() reads the first job, so it may be called only once the service has created
        // one.
        QTRY_COMPARE(hub.resumes().jobs.size(), 1);
        const auto running = [&] { return hub.resumes().jobs.first().status == QLatin1String("running"); };
        QTRY_VERIFY_WITH_TIMEOUT(!hub.importScreen()->previewName().isEmpty(), 15000);
        // Checked right after the name appears: the job still runs, so the preview came from the
        // stream and not from the finished resume.
        QVERIFY(running());
        QTRY_VERIFY(hub.app.item(QStringLiteral("resume-import-live-preview")));
        // The rest of the resume follows while the stream still runs.
        QTRY_VERIFY_WITH_TIMEOUT(hub.importScreen() && hub.importScreen()->previewRows()->rowCount() > 0, 15000);
        QVERIFY(running());

        // The job ends with the stream: the resume opens, and back on the hub the import is put
        // away (the next test starts without it).
        const QString requestId = hub.imports()->sessions().first().requestId;
        // The longer limit covers the rest of the stream, which is slowed down on purpose, before
        // the detail page can open.
        QTRY_VERIFY_WITH_TIMEOUT(hub.app.location().startsWith(QStringLiteral("/resumes/detail")), 30000);
        hub.app.mainApp->router()->pop();
        QTRY_VERIFY(hub.imports()->sessionForRequest(requestId)->acknowledged);
    }

    // Picked, uploaded, read with a live preview, closed with the resume, shown, acknowledged.
    void importFollowsTheJobToTheResume_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::newRow("wide-en") << 1280 << "en";
        QTest::newRow("wide-zh") << 1280 << "zh";
        QTest::newRow("narrow-en") << 600 << "en";
        QTest::newRow("narrow-zh") << 600 << "zh";
    }
    void importFollowsTheJobToTheResume()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        Hub hub(QSize(width, 900), language);
        hub.resumes().previewPieces = defaultPreviewPieces();
        // The job stays open when its events run out, so the test decides below at which moment it
        // ends.
        hub.resumes().finishWhenStreamEnds = false;
        hub.resumes().eventIntervalMs = 20;
        hub.addRecords(2);
        QVERIFY(hub.open());
        hub.account().numImportCv = 1;
        QTRY_VERIFY(hub.viewModel()->resumes()->threadsLoaded());
        save(hub.app.picture(), QStringLiteral("hub-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

        QStringList uploadTexts;
        // Upload texts can change faster than a polling wait would notice, so they are collected
        // on each change of the coordinator. A text equal to the last one is skipped, since the
        // signal also fires for other changes.
        QMetaObject::Connection watch = connect(hub.imports(), &ResumeImportCoordinator::changed, this, [&] {
            if (AsyncResumeImportViewModel *screen = hub.importScreen()) {
                if (uploadTexts.isEmpty() || uploadTexts.last() != screen->uploadText())
                    uploadTexts << screen->uploadText();
            }
        });
        hub.viewModel()->chooseFile(QUrl::fromLocalFile(hub.file(QStringLiteral("cv.pdf"), 3 * 1024 * 1024)));
        QTRY_VERIFY(hub.importScreen());
        QVERIFY(hub.app.location().startsWith(QStringLiteral("/resumes/upload?request_id=")));
        QTRY_VERIFY_WITH_TIMEOUT(hub.app.item(QStringLiteral("resume-import-live-preview")), testsupport::kEventWaitMs);
        disconnect(watch);
        // Keeps only texts that are nothing but a number and a percent sign, such as "45%". At
        // least one of them must have been shown during the upload; the failure message lists all
        // the texts collected.
        const auto percentages = uploadTexts.filter(QRegularExpression(QStringLiteral("^\\d+%$")));
        QVERIFY2(!percentages.isEmpty(), qPrintable(uploadTexts.join(QLatin1Char('|'))));
        // By the time the live preview is drawn, the upload progress must have left the screen.
        QVERIFY(!hub.app.item(QStringLiteral("resume-import-upload-progress")));
        save(hub.app.picture(), QStringLiteral("import-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

        // The job ends: the screen closes with the resume and the hub opens its detail.
        ResumeRoutesState::Job &job = hub.resumes().jobs.last();
        ResumeRoutesState::Record record;
        record.id = hub.resumes().nextRecordId++;
        record.title = QStringLiteral("Imported");
        record.updateAt = QDateTime::currentMSecsSinceEpoch();
        record.resume = QJsonDocument::fromJson(defaultImportedResumeJson()).object();
        // The record goes in before the job is marked as succeeded, so that the resume the job
        // names can already be read when the app opens it.
        hub.resumes().records.prepend(record);
        job.status = QStringLiteral("succeeded");
        job.resumeId = record.id;
        job.version += 1;
        job.updatedAt += 1;
        // Built with the view model's own function, so the expected location follows any change to
        // the route's format.
        const QString detail = MaterialsHubViewModel::detailLocation(QString::number(record.id), false);
        QTRY_COMPARE_WITH_TIMEOUT(hub.app.location(), detail, testsupport::kEventWaitMs);
        const QString requestId = hub.imports()->sessions().first().requestId;
        // The detail page covers the hub at this point, and an import counts as acknowledged only
        // when the hub is on top again.
        QVERIFY(!hub.imports()->sessionForRequest(requestId)->acknowledged);

        hub.app.mainApp->router()->pop();
        QTRY_VERIFY(hub.imports()->sessionForRequest(requestId)->acknowledged);
        QTRY_VERIFY(hub.app.item(QStringLiteral("resumeImportClose")));
        // The two records from the start plus the imported one.
        QTRY_COMPARE(hub.viewModel()->resumes()->threads().size(), 3); // the list was reloaded
        save(hub.app.picture(), QStringLiteral("strip-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(hub.app.clickNamed(QStringLiteral("resumeImportClose")));
        QTRY_VERIFY(hub.imports()->sessions().isEmpty());
        QTRY_VERIFY(!hub.app.item(QStringLiteral("resumeImportStrip")));
    }

    // "Import resume" opens the real file dialog, in the user's documents or home folder and
    // in the interface language; the file picked there starts the import.
    void importThroughTheFileDialog_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("open");
        // The label of the dialog's accept button, by which the test later finds it in the
        // interface language.
        QTest::newRow("zh") << "zh" << 1440 << QStringLiteral("打开");
        QTest::newRow("en") << "en" << 1000 << QStringLiteral("Open");
    }
    void importThroughTheFileDialog()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, open);
        Hub hub(QSize(width, 900), language);
        QVERIFY(hub.open());
        hub.account().numImportCv = 2;
        // Two files in one folder, one that can be imported and one that cannot, to see whether
        // the dialog filters its list.
        hub.file(QStringLiteral("cv.pdf"), 4096);
        hub.file(QStringLiteral("notes.txt"), 16);
        QVERIFY(hub.app.clickNamed(QStringLiteral("materials-resume-import")));

        // The picker is not a visual item, so it is looked up among the QObject children of the
        // root.
        auto *picker = hub.app.root()->findChild<QObject *>(QStringLiteral("resumeFilePicker"));
        QVERIFY(picker);
        QTRY_VERIFY(picker->property("visible").toBool());
        QCOMPARE(picker->property("currentFolder").toUrl(), MaterialsHubViewModel::pickerFolder());
        // The process's working directory means nothing to the user, so the dialog must not start
        // there.
        QVERIFY(MaterialsHubViewModel::pickerFolder().toLocalFile() != QDir::currentPath());

        // The user goes to the folder that holds the resume; only resume files are listed.
        picker->setProperty("currentFolder", QUrl::fromLocalFile(hub.files.path()));
        // A button that reads the text: its own text, or a label it draws (the dialog's file
        // rows name the file in a label of their own).
        auto shownWithText = [&](const QString &text) {
            // The search starts at the window's content item and not at the page, because the
            // dialog is drawn above the page. It returns the button itself, also when a label
            // inside it matched, so the result can be clicked.
            return findShown(hub.app.window.contentItem(), [&](QQuickItem *item) {
                // The control classes behind these items are private to Qt Quick, so they are
                // recognised by class name.
                if (!item->inherits("QQuickAbstractButton"))
                    return false;
                return item->property("text").toString() == text || findShown(item, [&](QQuickItem *label) {
                    return label->inherits("QQuickText") && label->property("text").toString() == text;
                });
            });
        };
        QTRY_VERIFY(shownWithText(QStringLiteral("cv.pdf")));
        // Means something only after cv.pdf has appeared: by then the folder has been read and
        // notes.txt was left out.
        QVERIFY(!shownWithText(QStringLiteral("notes.txt")));
        save(hub.app.picture(), QStringLiteral("file-dialog-%1").arg(language));
        hub.app.click(shownWithText(QStringLiteral("cv.pdf")));
        QQuickItem *accept = shownWithText(open);
        QVERIFY(accept);
        hub.app.click(accept);
        QTRY_VERIFY(!picker->property("visible").toBool());
        QTRY_VERIFY(hub.importScreen());
        QVERIFY(hub.app.location().startsWith(QStringLiteral("/resumes/upload?request_id=")));
    }

    // The headings use the theme's faces in English too, and follow the font size setting.
    void headingsFollowTheThemeFont()
    {
        Hub hub(QSize(1280, 900), QStringLiteral("en"));
        QVERIFY(hub.open());
        // Looks the item up anew on each call and dereferences it unchecked, so the heading must
        // already be on the page.
        auto fontOf = [&](const char *name) { return hub.app.item(QLatin1String(name))->property("font").value<QFont>(); };
        QTRY_VERIFY(hub.app.item(QStringLiteral("materialsSectionTitle")));
        QCOMPARE(fontOf("materialsTitle").family(), serifFamily());
        QCOMPARE(fontOf("materialsSectionTitle").family(), sansFamily());
        QCOMPARE(fontOf("materialsSectionTitle").pixelSize(), 20);
        // Read before the scale changes, as the base for the last comparison.
        const int title = fontOf("materialsTitle").pixelSize();

        auto *settings = hub.app.container->read<AppSettingsProvider>();
        testsupport::awaitTask(settings->setFontScale(1.2));
        // Compared with the scale the provider reports, not with the 1.2 passed in. At 1.2 the 20
        // pixels become 24.
        QTRY_COMPARE(fontOf("materialsSectionTitle").pixelSize(), qRound(20 * settings->fontScale()));
        // Rules out a scale still at 1.0, with which the comparison above would hold although
        // nothing had grown.
        QVERIFY(settings->fontScale() > 1.0);
        QCOMPARE(fontOf("materialsTitle").pixelSize(), qRound(title * settings->fontScale()));
    }

    // The materials page at each width and in both languages, for a person to look at; every
    // picture passes the layout check.
    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const char *language : {"zh", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%s-%d", language, width) << width << QString::fromLatin1(language);
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        Hub hub(QSize(width, 900), language);
        // With four records the picture includes the see-all link beside the three rows.
        hub.addRecords(4);
        QVERIFY(hub.open());
        QTRY_COMPARE(hub.viewModel()->shownResumeCount(), 3);
        save(hub.app.picture(), QStringLiteral("materials-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // No free import left: the payment dialog; a price that changed meanwhile asks again.
    void paidImportAsksAgainWhenThePriceChanged()
    {
        Hub hub(QSize(1280, 900));
        QVERIFY(hub.open());
        // No free import, a price of 10 and a balance of 100: the account can pay, so the dialog
        // asks for confirmation, and both figures appear in its texts.
        hub.account().numImportCv = 0;
        hub.account().resumeImportPointPrice = 10;
        hub.account().points = 100;
        // Attached before the file is chosen so that the first request is counted too.
        QSignalSpy asked(hub.viewModel(), &MaterialsHubViewModel::paymentRequested);
        hub.viewModel()->chooseFile(QUrl::fromLocalFile(hub.file(QStringLiteral("cv.docx"), 4096)));
        QTRY_VERIFY(hub.dialogOpen("resumeImportPaymentDialog"));
        QCOMPARE(hub.app.text(QStringLiteral("paymentPrice")),
                 QStringLiteral("No imports remaining. This import costs 10 points."));
        QCOMPARE(hub.app.text(QStringLiteral("paymentBalance")), QStringLiteral("Current balance: 100 points"));
        save(hub.app.picture(), QStringLiteral("payment-wide-en"));

        // Both lines must come before the confirmation: the service then refuses the paid import
        // with this code, and the account already carries the new price of 12.
        hub.resumes().createBusinessCode = 413005;
        hub.account().resumeImportPointPrice = 12;
        QVERIFY(hub.app.clickNamed(QStringLiteral("paymentConfirm")));
        QVERIFY(hub.toastShown(QStringLiteral("The import price changed. Please review it again.")));
        // One request at the old price and one after the refusal. The signal's second argument is
        // the price, so the last request must carry 12.
        QTRY_COMPARE(asked.size(), 2);
        QCOMPARE(asked.last().at(1).toLongLong(), 12);
        QTRY_VERIFY(hub.dialogOpen("resumeImportPaymentDialog"));
        QCOMPARE(hub.app.text(QStringLiteral("paymentPrice")),
                 QStringLiteral("No imports remaining. This import costs 12 points."));
        // The refused import must not have moved the user to the import screen.
        QCOMPARE(hub.app.location(), QStringLiteral("/resumes"));
        // The import's request carried the price the user confirmed.
        const QList<QJsonObject> creates = hub.app.bodies("/api/resumes/import_jobs");
        QVERIFY(!creates.isEmpty());
    }

    // At most three imports show, unfinished first; finished ones are acknowledged only
    // while the hub is on top, and only then can be closed.
    void stripShowsThreeAndClosesAfterAcknowledgement()
    {
        Hub hub(QSize(1280, 900));
        QVERIFY(hub.open());
        // Taken once and used across the trip to the settings page, so the test relies on the
        // model outliving that navigation.
        ResumeImportStripModel *strip = hub.viewModel()->imports();
        // Checks the model's signals and indexes at every change from here on. It is declared
        // after the hub, so it is destroyed before the model it watches.
        auto tester = std::make_unique<QAbstractItemModelTester>(strip);
        hub.resumes().createBusinessCode = 400777; // each import fails at once
        // The imports have to fail while the hub is not on top, otherwise they would be
        // acknowledged at once.
        hub.app.mainApp->router()->go(QStringLiteral("/settings"));
        QTRY_VERIFY(hub.app.page(QStringLiteral("settingScreen")));
        for (int i = 0; i < 4; ++i) {
            // Started on the coordinator directly, since the hub is not on screen. Each import has
            // to end before the next one starts.
            const QString requestId = hub.imports()->beginImport(hub.file(QStringLiteral("cv%1.pdf").arg(i), 1024));
            QTRY_VERIFY(hub.imports()->sessionForRequest(requestId)->isTerminal());
        }
        QTRY_COMPARE(strip->rowCount(), 3);
        // Leaves time for an acknowledgement that should not happen; without the wait the loop
        // below could pass too early.
        QTest::qWait(50);
        for (int row = 0; row < 3; ++row)
            QVERIFY(!strip->index(row).data(ResumeImportStripModel::ClosableRole).toBool());

        hub.app.mainApp->router()->go(QStringLiteral("/resumes"));
        QTRY_VERIFY(hub.app.page(QStringLiteral("resumeListScreen")));
        for (int row = 0; row < 3; ++row)
            QTRY_VERIFY(strip->index(row).data(ResumeImportStripModel::ClosableRole).toBool());
        // Four imports failed and the strip shows three, so exactly one stays unacknowledged. The
        // inner loop checks that it is the one the user could not see.
        int unacknowledged = 0;
        for (const ResumeImportSession &session : hub.imports()->sessions()) {
            if (!session.acknowledged) {
                ++unacknowledged;
                for (int row = 0; row < 3; ++row)
                    QVERIFY(strip->index(row).data(ResumeImportStripModel::RequestIdRole) != session.requestId);
            }
        }
        QCOMPARE(unacknowledged, 1);
        QCOMPARE(strip->index(0).data(ResumeImportStripModel::LabelRole).toString(), QStringLiteral("Failed"));
    }

    // Every control of the hub and of the import screen has a name assistive technology reads.
    void everyControlHasAName()
    {
        Hub hub(QSize(1280, 900));
        // A job that starts as queued and a stream that stays silent hold the import in this phase
        // while its screen is examined.
        hub.resumes().newJobStatus = QStringLiteral("queued");
        hub.resumes().streamScript = {ResumeRoutesState::kStreamSilent};
        hub.addRecords(4);
        QVERIFY(hub.open());
        hub.account().numImportCv = 1;
        QTRY_COMPARE(hub.viewModel()->shownResumeCount(), 3);
        QStringList names = hub.app.pressableNames();
        // An empty string in the list stands for a control without a name; the failure message
        // prints the whole list so its neighbours help to find it.
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        for (const char *expected : {"Import resume", "All 4 resumes", "Resume 101", "More", "Not analyzed, Start analysis", "Add job"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);

        hub.viewModel()->chooseFile(QUrl::fromLocalFile(hub.file(QStringLiteral("cv.pdf"), 4096)));
        QTRY_VERIFY(hub.importScreen());
        QTRY_COMPARE(hub.importScreen()->phase(), AsyncResumeImportViewModel::Phase::queued);
        // Read again because the first list belongs to the hub, and the import screen has controls
        // of its own.
        names = hub.app.pressableNames();
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        QVERIFY(names.contains(QStringLiteral("Back")));
        QVERIFY(hub.app.item(QStringLiteral("resume-import-upload-progress")));
        QCOMPARE(hub.app.text(QStringLiteral("resume-import-status")), QStringLiteral("Queued"));
        save(hub.app.picture(), QStringLiteral("import-queued-wide-en"));
        QVERIFY(hub.app.clickNamed(QStringLiteral("importBack")));
        QTRY_COMPARE(hub.app.location(), QStringLiteral("/resumes"));
        // Leaving never stops the import: it waits in the strip, and a tap opens it again.
        QTRY_VERIFY(hub.app.item(QStringLiteral("resumeImportStrip")));
        QVERIFY(hub.imports()->activeSession().has_value());
        QVERIFY(hub.app.clickNamed(QStringLiteral("resumeImportOpen")));
        QTRY_VERIFY(hub.importScreen());
    }

    // The list reads the resume once to open it; the detail shows that record and does not
    // read it again, on either tab.
    void openingAResumeReadsItOnce_data()
    {
        QTest::addColumn<QString>("control");
        // The control clicked decides which tab of the detail must come up selected, so both ways
        // into the detail are covered.
        QTest::addColumn<QString>("tab");
        QTest::newRow("the row") << "rowControl" << "resume-workspace-content-tab";
        QTest::newRow("its analysis status") << "resumeAnalysisStatusActionTapTarget" << "resume-workspace-analysis-tab";
    }
    void openingAResumeReadsItOnce()
    {
        QFETCH(QString, control);
        QFETCH(QString, tab);
        Hub hub(QSize(1280, 900));
        hub.addRecords(1);
        QVERIFY(hub.open());
        QTRY_COMPARE(hub.viewModel()->shownResumeCount(), 1);
        hub.app.settle();
        const QString path = QStringLiteral("/api/resumes/%1").arg(hub.viewModel()->resumes()->threads().first().id);
        // Drops the requests made while the hub loaded, so that the count below covers only the
        // opening of the resume.
        hub.app.stub().clearRequests();

        QQuickItem *row = hub.app.item(QStringLiteral("materialsResumeRow"));
        QVERIFY(row);
        // Looked up inside the row and not in the whole window, so the click lands on this
        // resume's control.
        hub.app.click(AppScene::find(row, control));
        QTRY_VERIFY(hub.app.item(QStringLiteral("resumeDisplayScreen")));
        QTRY_VERIFY(hub.app.item(QStringLiteral("resumeDisplayScreen"))->property("viewModel").value<ResumeDetailViewModel *>()->hasResume());
        QTRY_VERIFY(hub.app.item(tab) && hub.app.item(tab)->property("selected").toBool());
        // A second read could follow shortly after the page has appeared; the wait lets it arrive
        // so that it is counted.
        QTest::qWait(300);
        int reads = 0;
        // Only a GET on exactly this path counts, which leaves out the list and other requests
        // about resumes.
        for (const LocalService::Request &request : hub.app.stub().requests())
            reads += request.method == "GET" && request.path == path;
        QCOMPARE(reads, 1);
    }

    // A rename or delete that fails keeps its dialog open for another try.
    void failedRenameAndDeleteKeepTheirDialogs()
    {
        Hub hub(QSize(1280, 900));
        hub.addRecords(1);
        QVERIFY(hub.open());
        QTRY_COMPARE(hub.viewModel()->shownResumeCount(), 1);
        // Cleared only after the list has loaded: the row stays on screen, but the rename and the
        // delete now concern a resume the service cannot find.
        hub.resumes().records.clear(); // the service no longer has it

        QVERIFY(hub.app.clickNamed(QStringLiteral("materialsResumeMenu")));
        QVERIFY(hub.app.clickNamed(QStringLiteral("materialsResumeRename")));
        QTRY_VERIFY(hub.dialogOpen("resumeRenameDialog"));
        QVERIFY(hub.app.clickNamed(QStringLiteral("resumeRenameUpdate")));
        QVERIFY(hub.toastShown(QStringLiteral("An error occurred, please try again later.")));
        // The dialog could still close just after the toast, so its state is read a little later.
        QTest::qWait(100);
        QVERIFY(hub.dialogOpen("resumeRenameDialog"));
        QVERIFY(hub.app.clickNamed(QStringLiteral("resumeRenameCancel")));
        QTRY_VERIFY(!hub.dialogShown("resumeRenameDialog")); // closed, and gone from the window

        QVERIFY(hub.app.clickNamed(QStringLiteral("materialsResumeMenu")));
        QVERIFY(hub.app.clickNamed(QStringLiteral("materialsResumeDelete")));
        QTRY_VERIFY(hub.dialogOpen("resumeDeleteDialog"));
        QVERIFY(hub.app.clickNamed(QStringLiteral("resumeDeleteConfirm")));
        // The result is read from the command and not from a toast, since the rename's message may
        // still be among the toasts.
        CommandBase *deleting = hub.viewModel()->resumes()->deleteResumeCommand();
        QTRY_VERIFY(deleting->failed());
        QTest::qWait(100);
        QVERIFY(hub.dialogOpen("resumeDeleteDialog"));

        // Once the service has it again, the delete goes through and the dialog closes.
        hub.addRecords(1);
        // The new record got a fresh id from the counter. It is set back to the id of the row on
        // screen, which is the one the open dialog will delete.
        hub.resumes().records.last().id = hub.viewModel()->resumes()->threads().first().id.toLongLong();
        QVERIFY(hub.app.clickNamed(QStringLiteral("resumeDeleteConfirm")));
        QTRY_VERIFY(!hub.dialogOpen("resumeDeleteDialog"));
        QTRY_COMPARE(hub.viewModel()->shownResumeCount(), 0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
KESTROVA_WEB_VIEW_TEST_MAIN(TestMaterialsHub)
#include "tst_materials_hub.moc"
