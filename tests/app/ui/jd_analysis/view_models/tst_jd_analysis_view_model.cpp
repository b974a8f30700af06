/*
 * Runs the JD analysis view model against scripted repositories and a hand-driven clock, checking
 * tier choice, screenshot uploads, starting an analysis, following it by polling, and dropping
 * answers that come too late. Most tests build a Fixture, set the answers of its fake
 * repositories, await or detach an operation, and then compare the recorded calls with the view
 * model's public state. A latch set on the fake repository keeps a call open, so a test can act
 * while an answer is on its way and let it land afterwards. Poll tests advance the fake clock
 * themselves, which makes the 2 s interval exact to the millisecond. One test puts the real API
 * and repository classes over a local service instead.
 */
#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/api/jd_analysis_api.h"
#include "data/services/api/user/user_api.h"
#include "data/services/preferences/preferences_store.h"
#include "fake_clock.h"
#include "fake_user_repository.h"
#include "jd_analysis_routes.h"
#include "local_service_fixture.h"
#include "stand_in_api_client.h"
#include "temp_preferences.h"
#include "test_latch.h"
#include "platform/app_lifecycle.h"
#include "ui/jd_analysis/view_models/jd_analysis_page.h"
#include "ui/jd_analysis/view_models/jd_analysis_view_model.h"
#include "utils/detach.h"


#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <map>

// The optional must be a known metatype to serve as a test data column and to be read back by
// QFETCH in tiers(). The macro has to stand at global scope, so it comes before the unnamed
// namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The remaining fields keep their defaults, because the tests that use this look at the id and the
// status.
JdAnalysisAttemptDetail detail(qint64 id, JdAnalysisAttemptStatus status)
{
    JdAnalysisAttemptDetail d;
    d.attemptId = id;
    d.status = status;
    return d;
}

// A repository whose answers the test sets, and whose calls it may hold until it lets them go.
class FakeJdAnalysisRepository : public JdAnalysisRepository {
public:
    // One entry per call in the order of arrival, written before a latch wait, so a call that is
    // still held counts already. Ids and pages are part of the text, as in "attempt 501" or "list
    // 1".
    QStringList calls;
    // While this is unset, getConfig() succeeds with a default-constructed configuration.
    std::optional<Result<JdAnalysisConfig>> config;
    Result<JdAnalysisAttemptList> list = Result<JdAnalysisAttemptList>::ok({});
    // Per attempt, the answers of successive reads; the last one repeats.
    std::map<qint64, QList<Result<JdAnalysisAttemptDetail>>> attempts;
    // With this default a start answers as queued, so the view model goes on to select and follow
    // attempt 501. A test that wants no polling sets a status that has already ended.
    Result<JdAnalysisCreateResult> created = Result<JdAnalysisCreateResult>::ok({501, JdAnalysisAttemptStatus::queued});
    Result<QString> uploaded = Result<QString>::ok(QStringLiteral("jd-images/k.png"));

    // The arguments of one start, kept so a test can check what was sent and compare the request
    // ids of two starts.
    struct CreateCall {
        QString jdText;
        QString requestId;
        std::optional<QString> tier;
        QStringList imageKeys;
    };
    QList<CreateCall> creates;
    // Shared with the view model, so a test can still ask whether an upload was cancelled after
    // its image has left the list.
    QList<std::shared_ptr<JdAnalysisUploadCancellation>> uploadCancellations;

    // Calls of these operations wait for the latch while it is set.
    std::shared_ptr<Latch> holdLists;
    // To hold one call and let later ones pass, a test copies the pointer, resets the field, and
    // opens its copy when the held call may go on.
    std::shared_ptr<Latch> holdAttempts;
    std::shared_ptr<Latch> holdUploads;

    QCoro::Task<Result<JdAnalysisConfig>> getConfig() override
    {
        calls.append(QStringLiteral("config"));
        co_return config.value_or(Result<JdAnalysisConfig>::ok({}));
    }
    QCoro::Task<Result<JdAnalysisAttemptList>> listAttempts(qint64 page) override
    {
        calls.append(QStringLiteral("list %1").arg(page));
        // olderListReadLandingLastIsDropped() replaces the list while this call is held. Reading
        // it after the wait would return the new list and the test would prove nothing.
        const Result<JdAnalysisAttemptList> answer = list; // what the list was when asked
        if (holdLists)
            co_await waitForLatch(holdLists);
        co_return answer;
    }
    // The answer is picked after the wait, unlike in listAttempts(), so a held read takes its turn
    // in the script when it is released and not when it was made.
    QCoro::Task<Result<JdAnalysisAttemptDetail>> getAttempt(qint64 attemptId) override
    {
        calls.append(QStringLiteral("attempt %1").arg(attemptId));
        if (holdAttempts)
            co_await waitForLatch(holdAttempts);
        // Indexing creates an empty script for an id that no test prepared, and the empty script
        // answers with an error below.
        auto &answers = attempts[attemptId];
        if (answers.isEmpty())
            co_return Result<JdAnalysisAttemptDetail>::error(ApiError(200, 404201, QStringLiteral("{}")));
        const Result<JdAnalysisAttemptDetail> answer = answers.first();
        // The last answer stays in place: a script of running, succeeded gives running, succeeded,
        // succeeded and so on, however often it is read.
        if (answers.size() > 1)
            answers.removeFirst();
        co_return answer;
    }
    QCoro::Task<Result<JdAnalysisCreateResult>> createAnalysis(QString jdText, QString requestId,
                                                               std::optional<QString> tier, QStringList imageKeys) override
    {
        calls.append(QStringLiteral("create"));
        creates.append({jdText, requestId, tier, imageKeys});
        co_return created;
    }
    // The input is ignored and a cancelled upload still returns its result, so it is up to the
    // view model to drop an answer it no longer wants.
    QCoro::Task<Result<QString>> uploadImage(JdAnalysisImageUploadInput,
                                             std::shared_ptr<JdAnalysisUploadCancellation> cancellation) override
    {
        calls.append(QStringLiteral("upload"));
        // Recorded before the wait, so the cancellation can be inspected while the upload is still
        // held.
        uploadCancellations.append(cancellation);
        if (holdUploads)
            co_await waitForLatch(holdUploads);
        co_return uploaded;
    }
};

// Two tiers, free at 0 points and general at 30. The tests rely on this order, since a choice that
// has to move lands on the first tier that may still be chosen.
JdAnalysisConfig configWith(qint64 maxImages, qint64 maxImageBytes, bool freeQuotaUsed = false)
{
    return {{{QStringLiteral("free"), QStringLiteral("Free"), 0, true},
             {QStringLiteral("general"), QStringLiteral("General"), 30, false}},
            maxImages,
            maxImageBytes,
            freeQuotaUsed};
}

// The view model holds pointers to the other members. It is declared last and therefore destroyed
// first, while the repositories, the store and the clock still exist; keep that order when adding
// members.
struct Fixture {
    FakeJdAnalysisRepository repository;
    FakeUserRepository users;
    UserProfileStore profiles;
    FakeClock clock;
    std::unique_ptr<JdAnalysisViewModel> vm;

    // Without the store neither the view model nor the fake user repository knows of it, which
    // sets up the case where the view model has to read the balance itself.
    explicit Fixture(bool withStore = true, std::optional<qint64> initialAttempt = std::nullopt,
                     std::optional<qint64> initialTopic = std::nullopt)
        : vm(std::make_unique<JdAnalysisViewModel>(&repository, &users, withStore ? &profiles : nullptr, &clock,
                                                   initialAttempt, initialTopic))
    {
        // The starting balance. pointsBalance() expects to see this 120, and
        // createSelectAndPollToTheEnd() lowers it to 90 to stand for a start that cost 30.
        users.points = 120;
        if (withStore)
            users.profiles = &profiles;
    }

    // Goes through the real load(), so it also reads page 1 of the list. It may be called again to
    // change the limits, as attachChecks() does.
    void loadConfig(const JdAnalysisConfig &config)
    {
        repository.config = Result<JdAnalysisConfig>::ok(config);
        testsupport::awaitTask(vm->load());
    }
    // Compares whole entries, so reads of attempt 5 are not mixed up with those of attempt 501.
    // Reads that are still held are included.
    int attemptReads(qint64 id) const { return int(repository.calls.count(QStringLiteral("attempt %1").arg(id))); }
};

QStringList ids(const QList<JdAnalysisTier> &tiers)
{
    QStringList out;
    for (const auto &tier : tiers)
        out.append(tier.id);
    return out;
}

} // namespace

// The test functions build their own fakes and view models, so no state passes from one test or
// data row to the next.
class TestJdAnalysisViewModel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name: the _data slot fills the table first, then
    // the test slot runs once per row. Renaming one without the other breaks the pair.
    void tiers_data();
    void tiers();
    void attachChecks_data();
    void attachChecks();
    void uploadFailureStaysInTheList();
    void removeWhileUploading();
    void createValidation_data();
    void createValidation();
    void createSelectAndPollToTheEnd();
    void createThatAlreadyEndedIsNotPolled();
    void choiceWhileTheNewAttemptLoadsStays_data();
    void choiceWhileTheNewAttemptLoadsStays();
    void failedCreateKeepsTheDraft();
    void pollKeepsGoingThroughFailures();
    void stalePollNeverComesBack_data();
    void stalePollNeverComesBack();
    void staleSelectionNeverComesBack();
    void olderListReadLandingLastIsDropped();
    void initialAttemptAndTopic();
    void pointsBalance();
    void disposedIgnoresLateResults();
    void againstTheLocalService();
    void screenRows();
    void commandsRunTheOperations();
    void pollingPausesBehindTheWindow();
};

// Which tiers may be chosen, and where the selection goes when the configuration loads.
void TestJdAnalysisViewModel::tiers_data()
{
    QTest::addColumn<bool>("freeQuotaUsed");
    QTest::addColumn<bool>("withTiers");
    QTest::addColumn<std::optional<QString>>("chosenBefore");
    QTest::addColumn<QStringList>("selectable");
    QTest::addColumn<std::optional<QString>>("selected");
    const auto id = [](const char *text) { return std::optional<QString>(QString::fromLatin1(text)); };
    QTest::newRow("free quota open") << false << true << std::optional<QString>()
                                     << QStringList{QStringLiteral("free"), QStringLiteral("general")} << id("free");
    // The quota is used up, so free is no longer selectable although it was chosen before, and the
    // choice moves to general, the one tier left.
    QTest::newRow("free quota used moves the choice") << true << true << id("free")
                                                      << QStringList{QStringLiteral("general")} << id("general");
    QTest::newRow("a valid choice stays") << false << true << id("general")
                                          << QStringList{QStringLiteral("free"), QStringLiteral("general")}
                                          << id("general");
    // The id gold is in no tier of the configuration, so the choice falls to free, the first
    // selectable one.
    QTest::newRow("unknown choice moves") << false << true << id("gold")
                                          << QStringList{QStringLiteral("free"), QStringLiteral("general")} << id("free");
    // With nothing to choose from, an earlier choice is cleared instead of being kept as an id
    // that no tier has.
    QTest::newRow("no tiers") << false << false << id("general") << QStringList() << std::optional<QString>();
}

void TestJdAnalysisViewModel::tiers()
{
    QFETCH(bool, freeQuotaUsed);
    QFETCH(bool, withTiers);
    QFETCH(std::optional<QString>, chosenBefore);
    QFETCH(QStringList, selectable);
    QFETCH(std::optional<QString>, selected);
    Fixture f;
    // Set before the configuration is there, so it is the load that must keep, move or clear the
    // choice.
    f.vm->setSelectedTierId(chosenBefore);
    JdAnalysisConfig config = configWith(3, 1000, freeQuotaUsed);
    if (!withTiers)
        config.tiers.clear();
    f.loadConfig(config);
    QCOMPARE(ids(f.vm->selectableTiers()), selectable);
    QCOMPARE(f.vm->selectedTierId(), selected);
    // The id and the tier it resolves to must agree: either both are there or neither is.
    QCOMPARE(f.vm->selectedTier().has_value(), selected.has_value());
    // Loading reads the configuration first, then the first page of attempts, and no attempt
    // detail, since this fixture has no initial attempt.
    QCOMPARE(f.repository.calls, (QStringList{QStringLiteral("config"), QStringLiteral("list 1")}));

    // A create sends the chosen tier, or none.
    f.vm->setDraftText(QStringLiteral("jd"));
    // A start that comes back as failed is not followed, so this check leaves no poll running
    // behind it.
    f.repository.created = Result<JdAnalysisCreateResult>::ok({7, JdAnalysisAttemptStatus::failed});
    testsupport::awaitTask(f.vm->createAnalysis());
    QCOMPARE(f.repository.creates.at(0).tier, selected);
}

// The checks of attaching a screenshot, in their order.
void TestJdAnalysisViewModel::attachChecks_data()
{
    QTest::addColumn<bool>("withConfig");
    QTest::addColumn<int>("maxImages");
    QTest::addColumn<int>("maxBytes");
    // goodBefore and failedBefore are the screenshots already in the list when the row's own
    // attach is tried.
    QTest::addColumn<int>("goodBefore");
    QTest::addColumn<int>("failedBefore");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message"); // empty: attached and uploaded
    const QString limit = QStringLiteral("Screenshot limit reached.");
    const QString large = QStringLiteral("Screenshot file is too large.");
    const QString png = QStringLiteral("image/png");
    QTest::newRow("webp") << true << 3 << 100 << 0 << 0 << QStringLiteral("image/webp") << 10
                          << QStringLiteral("Only PNG and JPEG images are supported.");
    // The type is compared with its case. No configuration is loaded in this row, so the refusal
    // can come from nothing but the type.
    QTest::newRow("png in capitals") << false << 0 << 0 << 0 << 0 << QStringLiteral("IMAGE/PNG") << 10
                                     << QStringLiteral("Only PNG and JPEG images are supported.");
    QTest::newRow("no configuration, no limits") << false << 0 << 0 << 0 << 0 << png << 10 << QString();
    // The byte limit is inclusive: 100 bytes pass with a limit of 100, and the 101 bytes of the
    // next row do not.
    QTest::newRow("jpeg at the byte limit") << true << 3 << 100 << 0 << 0 << QStringLiteral("image/jpeg") << 100 << QString();
    QTest::newRow("one byte over") << true << 3 << 100 << 0 << 0 << png << 101 << large;
    // A limit of 0 is a real limit once a configuration is loaded. It must not be taken for "no
    // limit", and the same holds for the zero bytes in the next row.
    QTest::newRow("no images allowed") << true << 0 << 100 << 0 << 0 << png << 10 << limit;
    QTest::newRow("zero bytes allowed") << true << 3 << 0 << 0 << 0 << png << 1 << large;
    // One good and one failed screenshot make two entries, which already fills a limit of 2, so a
    // third is refused.
    QTest::newRow("a failed one counts") << true << 2 << 100 << 1 << 1 << png << 10 << limit;
    // Both limits are broken here, with one image of one allowed and 10 bytes against 5. The
    // message shows which check runs first.
    QTest::newRow("limit comes before size") << true << 1 << 5 << 1 << 0 << png << 10 << limit;
}

void TestJdAnalysisViewModel::attachChecks()
{
    QFETCH(bool, withConfig);
    QFETCH(int, maxImages);
    QFETCH(int, maxBytes);
    QFETCH(int, goodBefore);
    QFETCH(int, failedBefore);
    QFETCH(QString, contentType);
    QFETCH(int, size);
    QFETCH(QString, message);
    Fixture f;
    // Without a configuration (never loaded) neither limit applies.
    if (withConfig)
        f.loadConfig(configWith(1000, 1000));
    // The earlier screenshots go in under the wide limits of 1000, or under none, so the row's own
    // limits cannot refuse them during the setup.
    for (int i = 0; i < goodBefore; ++i)
        testsupport::awaitTask(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")));
    // From here uploads fail, which leaves entries in the list that have an error and no key.
    f.repository.uploaded = Result<QString>::error(JdAnalysisImageUploadFailedException(403));
    for (int i = 0; i < failedBefore; ++i)
        testsupport::awaitTask(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("b.png")));
    f.repository.uploaded = Result<QString>::ok(QStringLiteral("jd-images/new.png"));
    // Now the limits of the row replace the wide ones, with the earlier screenshots still in the
    // list.
    if (withConfig)
        f.loadConfig(configWith(maxImages, maxBytes));
    const int before = int(f.vm->imageList().size());
    const int uploadsBefore = int(f.repository.calls.count(QStringLiteral("upload")));

    // Created after the setup, so it counts the signals of this one attach. A refusal has to
    // signal too, or the screen would not show the new error message.
    QSignalSpy changed(f.vm.get(), &JdAnalysisViewModel::changed);
    testsupport::awaitTask(f.vm->attachImage(QByteArray(size, 'x'), contentType, QStringLiteral("shot.png")));
    QVERIFY(changed.count() > 0);
    if (message.isEmpty()) {
        QCOMPARE(f.vm->errorMessage(), std::optional<QString>());
        QCOMPARE(f.vm->imageList().size(), before + 1);
        const JdAnalysisAttachedImage &image = f.vm->imageList().last();
        QCOMPARE(image.key, std::optional<QString>(QStringLiteral("jd-images/new.png")));
        QCOMPARE(image.size, size);
        QCOMPARE(image.contentType, contentType);
        // Once the upload has ended there is nothing left to cancel, so the entry has to let go of
        // its cancellation.
        QVERIFY(!image.uploading && !image.cancellation);
        // The local id is a random UUID made on the client. removeImage() finds its entry by this
        // id, since an entry has no key until its upload is done.
        QVERIFY(QUuid(image.localId).version() == QUuid::Random);
    } else {
        QCOMPARE(f.vm->errorMessage(), std::optional<QString>(message));
        QCOMPARE(f.vm->imageList().size(), before);
        // A refused screenshot must not reach the repository at all: the checks come before the
        // upload.
        QCOMPARE(f.repository.calls.count(QStringLiteral("upload")), uploadsBefore);
    }
}

void TestJdAnalysisViewModel::uploadFailureStaysInTheList()
{
    Fixture f;
    f.repository.uploaded = Result<QString>::error(JdAnalysisImageUploadFailedException(403));
    testsupport::awaitTask(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")));
    QCOMPARE(f.vm->imageList().size(), 1);
    // The failure shows in two places, on the entry itself and as the message of the whole screen,
    // and the entry stays without a key.
    QCOMPARE(f.vm->imageList().at(0).error, std::optional<QString>(QStringLiteral("JD image upload failed: 403")));
    QCOMPARE(f.vm->imageList().at(0).key, std::optional<QString>());
    QCOMPARE(f.vm->errorMessage(), std::optional<QString>(QStringLiteral("JD image upload failed: 403")));

    // A failed screenshot is not sent; text alone starts the analysis and the list empties.
    f.vm->setDraftText(QStringLiteral("  Backend engineer  "));
    testsupport::awaitTask(f.vm->createAnalysis());
    // The text is trimmed at both ends before it is sent.
    QCOMPARE(f.repository.creates.at(0).jdText, QStringLiteral("Backend engineer"));
    QCOMPARE(f.repository.creates.at(0).imageKeys, QStringList());
    QVERIFY(f.vm->imageList().isEmpty());
    QCOMPARE(f.vm->draftText(), QString());
}

void TestJdAnalysisViewModel::removeWhileUploading()
{
    Fixture f;
    f.repository.holdUploads = std::make_shared<Latch>();
    bool done = false;
    // The detached call runs up to the latch and then returns here, so the entry is in the list at
    // once and marked as uploading. The callback writes to a local variable, which is why the test
    // waits for it before it ends.
    detach(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")), nullptr, "test",
           [&done]() { done = true; });
    QCOMPARE(f.vm->imageList().size(), 1);
    QVERIFY(f.vm->hasUploadingImages());
    f.vm->setDraftText(QStringLiteral("jd"));
    // There is text to send, but a start now would leave out the screenshot, so it is refused
    // until the upload ends.
    testsupport::awaitTask(f.vm->createAnalysis());
    QCOMPARE(f.vm->errorMessage(), std::optional<QString>(QStringLiteral("Please wait for image uploads to finish.")));

    const QString localId = f.vm->imageList().at(0).localId;
    // Removing an entry that still uploads must also cancel its upload, not just hide the row.
    f.vm->removeImage(localId);
    QVERIFY(f.vm->imageList().isEmpty());
    QVERIFY(f.repository.uploadCancellations.at(0)->isCancelled());
    // What is requested after the cancel must read as cancelled from the start, so a step of the
    // upload that begins late still learns of it.
    QVERIFY(f.repository.uploadCancellations.at(0)->requestCancellation()->isCancelled());

    // The spy starts after the removal, so what it would count is a change made by the late
    // answer.
    QSignalSpy changed(f.vm.get(), &JdAnalysisViewModel::changed);
    f.repository.holdUploads->open();
    // The fake returns a successful key in spite of the cancel. The view model has to notice that
    // the entry is gone, and neither add it again nor signal.
    QVERIFY(QTest::qWaitFor([&] { return done; }, testsupport::kEventWaitMs));
    QVERIFY(f.vm->imageList().isEmpty());
    QCOMPARE(changed.count(), 0);
}

void TestJdAnalysisViewModel::createValidation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("uploadingImage");
    QTest::addColumn<bool>("failedImage");
    QTest::addColumn<QString>("message");
    const QString empty = QStringLiteral("Please enter a JD or upload an image.");
    QTest::newRow("blank text") << QStringLiteral(" \n\t ") << false << false << empty;
    // A screenshot counts as content once it has a key. One still uploading has none, so this row
    // gets the "nothing entered" message and not the one about waiting.
    QTest::newRow("only a screenshot still uploading") << QString() << true << false << empty;
    QTest::newRow("only a failed screenshot") << QString() << false << true << empty;
    // Here the text is enough content, so the check passes on to the uploads and asks the user to
    // wait.
    QTest::newRow("text and a screenshot uploading") << QStringLiteral("jd") << true << false
                                                     << QStringLiteral("Please wait for image uploads to finish.");
}

void TestJdAnalysisViewModel::createValidation()
{
    QFETCH(QString, text);
    QFETCH(bool, uploadingImage);
    QFETCH(bool, failedImage);
    QFETCH(QString, message);
    Fixture f;
    // The upload fails before the latch is set, so this entry has already ended when the start is
    // tried.
    if (failedImage) {
        f.repository.uploaded = Result<QString>::error(JdAnalysisImageUploadFailedException(500));
        testsupport::awaitTask(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")));
    }
    // True from the outset when the row holds no upload, so the wait at the end passes at once.
    bool uploadDone = !uploadingImage;
    if (uploadingImage) {
        f.repository.holdUploads = std::make_shared<Latch>();
        detach(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("b.png")), nullptr, "test",
               [&uploadDone]() { uploadDone = true; });
    }
    f.vm->setDraftText(text);
    testsupport::awaitTask(f.vm->createAnalysis());
    QCOMPARE(f.vm->errorMessage(), std::optional<QString>(message));
    // Validation stops the start before the repository is asked, and the creating flag must not be
    // left set.
    QVERIFY(f.repository.creates.isEmpty());
    QVERIFY(!f.vm->isCreating());
    // The held upload ends before the fake it waits in goes.
    if (f.repository.holdUploads)
        f.repository.holdUploads->open();
    // The callback of the detached upload writes to uploadDone, so the function must not return
    // before it has run.
    QVERIFY(QTest::qWaitFor([&] { return uploadDone; }));
}

// Create, select the new attempt, and read it again every 2 s until it ends.
void TestJdAnalysisViewModel::createSelectAndPollToTheEnd()
{
    Fixture f;
    f.loadConfig(configWith(3, 1000));
    f.vm->setSelectedTierId(QStringLiteral("general"));
    testsupport::awaitTask(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")));
    f.vm->setDraftText(QStringLiteral("Backend engineer"));
    // The four answers in turn: the selection gets queued, the first poll step queued, the step at
    // 2 s running, and the step at 4 s succeeded.
    f.repository.attempts[501] = {Result<JdAnalysisAttemptDetail>::ok(detail(501, JdAnalysisAttemptStatus::queued)),
                                  Result<JdAnalysisAttemptDetail>::ok(detail(501, JdAnalysisAttemptStatus::queued)),
                                  Result<JdAnalysisAttemptDetail>::ok(detail(501, JdAnalysisAttemptStatus::running)),
                                  Result<JdAnalysisAttemptDetail>::ok(detail(501, JdAnalysisAttemptStatus::succeeded))};
    // Created after the load, so it counts what the start itself records in the profile store.
    QSignalSpy pointsSignal(&f.profiles, &UserProfileStore::changed);
    f.users.points = 90; // what the service bills for the start
    bool creatingWhileSelecting = false;
    // Catches a state that is over when the awaited call returns: the new attempt is being
    // selected while the start still counts as under way.
    connect(f.vm.get(), &JdAnalysisViewModel::changed, this, [&]() {
        if (f.vm->selectingAttemptId() == 501)
            creatingWhileSelecting = f.vm->isCreating();
    });

    testsupport::awaitTask(f.vm->createAnalysis());
    // The creating flag stays up until the new attempt has been loaded, so the screen does not
    // look idle between the two calls.
    QVERIFY(creatingWhileSelecting);
    QVERIFY(!f.vm->isCreating());
    // A copy and not a reference, because the second start below appends to the same list, which
    // may move its elements.
    const auto create = f.repository.creates.at(0);
    QCOMPARE(create.jdText, QStringLiteral("Backend engineer"));
    QCOMPARE(create.tier, std::optional<QString>(QStringLiteral("general")));
    QCOMPARE(create.imageKeys, QStringList{QStringLiteral("jd-images/k.png")});
    QVERIFY(QUuid(create.requestId).version() == QUuid::Random);
    QCOMPARE(f.vm->draftText(), QString());
    QVERIFY(f.vm->imageList().isEmpty());
    // The start makes the balance be read again, and the new value goes through the shared store
    // once.
    QCOMPARE(pointsSignal.count(), 1);
    QCOMPARE(f.vm->selectedAttempt()->attemptId, 501);
    QVERIFY(f.vm->isPolling());
    // The selection read it once; the first poll step reads it at once.
    QCOMPARE(f.attemptReads(501), 2);

    // The two advances pin the interval from both sides: nothing is read at 1999 ms, and the read
    // comes at exactly 2000 ms.
    f.clock.advance(1999);
    QCOMPARE(f.attemptReads(501), 2);
    f.clock.advance(1);
    QTRY_COMPARE(f.attemptReads(501), 3);
    QCOMPARE(f.vm->selectedAttempt()->status, JdAnalysisAttemptStatus::running);
    // Loading and starting have read the list already, so the check below looks for one more read
    // instead of a fixed total.
    const int listsBefore = int(f.repository.calls.count(QStringLiteral("list 1")));
    f.clock.advance(2000);
    QTRY_COMPARE(f.attemptReads(501), 4);
    QCOMPARE(f.vm->selectedAttempt()->status, JdAnalysisAttemptStatus::succeeded);
    // When the attempt ends, the poll reads the list once more, so its row there shows the final
    // status as well.
    QTRY_COMPARE(f.repository.calls.count(QStringLiteral("list 1")), listsBefore + 1);
    QVERIFY(!f.vm->isPolling());
    // A poll that has ended must leave no timer behind. The long advance after this confirms that
    // no read follows.
    QCOMPARE(f.clock.pendingTimers(), 0);
    f.clock.advance(10'000);
    QCOMPARE(f.attemptReads(501), 4);

    // Another start is another request id.
    f.vm->setDraftText(QStringLiteral("again"));
    testsupport::awaitTask(f.vm->createAnalysis());
    QVERIFY(f.repository.creates.at(1).requestId != create.requestId);
}

// The page follows the app's foreground state: no poll reads while in the background, one at
// once on return when one came due, and none when nothing is being followed.
void TestJdAnalysisViewModel::pollingPausesBehindTheWindow()
{
    FakeJdAnalysisRepository repository;
    FakeUserRepository users;
    FakeClock clock;
    AppLifecycle lifecycle;
    // No profile store is passed here, as this test is about the timing of reads alone.
    auto *vm = new JdAnalysisViewModel(&repository, &users, nullptr, &clock);
    // Declared after the fakes, the clock and the lifecycle, so the page is destroyed before the
    // objects it works with.
    JdAnalysisPage page(vm, {}, &lifecycle);
    repository.config = Result<JdAnalysisConfig>::ok(configWith(3, 1000));
    testsupport::awaitTask(vm->load());
    const auto running = Result<JdAnalysisAttemptDetail>::ok(detail(7, JdAnalysisAttemptStatus::running));
    // The five answers match the five reads below: the start of the poll, the first return, 2 s
    // later, the second return, and 2 s after that, when it succeeds.
    repository.attempts[7] = {running, running, running, running,
                              Result<JdAnalysisAttemptDetail>::ok(detail(7, JdAnalysisAttemptStatus::succeeded))};
    const auto reads = [&repository]() { return int(repository.calls.count(QStringLiteral("attempt 7"))); };

    // Starts the poll without selecting the attempt first; the first step reads at once, with no
    // advance of the clock.
    vm->pollAttemptUntilTerminal(7);
    QTRY_COMPARE(reads(), 1);
    lifecycle.setState(Qt::ApplicationInactive);
    QVERIFY(vm->isPollingPaused());
    // Five intervals go by while the app is inactive. Nothing is read, yet the poll still counts
    // as running, because a pause does not end it.
    clock.advance(10'000);
    QCOMPARE(reads(), 1);
    QVERIFY(vm->isPolling());

    lifecycle.setState(Qt::ApplicationActive);
    // One read makes up for the whole pause, not one for each interval that was missed.
    QTRY_COMPARE(reads(), 2);
    // The interval starts anew from the read made on return, so the next one comes 2000 ms after
    // it.
    clock.advance(1999);
    QCOMPARE(reads(), 2);
    clock.advance(1);
    QTRY_COMPARE(reads(), 3);

    // A pause while the next read waits: back in front it reads at once, then every 2 s.
    lifecycle.setState(Qt::ApplicationHidden);
    // Only 500 of the 2000 ms have passed, so no read is due yet. The return does not wait for the
    // other 1500 ms.
    clock.advance(500);
    QCOMPARE(reads(), 3);
    lifecycle.setState(Qt::ApplicationActive);
    QTRY_COMPARE(reads(), 4);
    clock.advance(2000);
    QTRY_COMPARE(reads(), 5);
    // The fifth answer is succeeded, which ends the poll. Going to the background and back must
    // not start it again.
    QTRY_VERIFY(!vm->isPolling());
    lifecycle.setState(Qt::ApplicationInactive);
    lifecycle.setState(Qt::ApplicationActive);
    clock.advance(10'000);
    QCOMPARE(reads(), 5);
}

void TestJdAnalysisViewModel::createThatAlreadyEndedIsNotPolled()
{
    // Built without the profile store, for the balance check at the end.
    Fixture f(false);
    f.repository.created = Result<JdAnalysisCreateResult>::ok({77, JdAnalysisAttemptStatus::failed});
    f.repository.attempts[77] = {Result<JdAnalysisAttemptDetail>::ok(detail(77, JdAnalysisAttemptStatus::failed))};
    f.vm->setDraftText(QStringLiteral("jd"));
    testsupport::awaitTask(f.vm->createAnalysis());
    QCOMPARE(f.vm->selectedAttempt()->attemptId, 77);
    QVERIFY(!f.vm->isPolling());
    QCOMPARE(f.clock.pendingTimers(), 0);
    // The selection makes the single read. A poll step would have made a second one at once, as it
    // does for a queued attempt.
    QCOMPARE(f.attemptReads(77), 1);
    // Without the app-wide signal the view model reads the balance itself.
    QTRY_COMPARE(f.users.reads, 1);
}

// The user opens the new form, or another attempt that still runs, while the started one
// loads: that choice stays on screen and the started attempt is not followed in its place.
void TestJdAnalysisViewModel::choiceWhileTheNewAttemptLoadsStays_data()
{
    QTest::addColumn<bool>("newForm");
    QTest::newRow("new form") << true;
    QTest::newRow("another running attempt") << false;
}

void TestJdAnalysisViewModel::choiceWhileTheNewAttemptLoadsStays()
{
    QFETCH(bool, newForm);
    Fixture f;
    f.loadConfig(configWith(3, 1000));
    f.repository.attempts[501] = {Result<JdAnalysisAttemptDetail>::ok(detail(501, JdAnalysisAttemptStatus::queued))};
    // Still running on purpose: were the view model to go on polling whatever is selected, this
    // attempt would show it.
    f.repository.attempts[2] = {Result<JdAnalysisAttemptDetail>::ok(detail(2, JdAnalysisAttemptStatus::running))};
    f.vm->setDraftText(QStringLiteral("jd"));
    f.repository.holdAttempts = std::make_shared<Latch>();
    bool created = false;
    detach(f.vm->createAnalysis(), nullptr, "test", [&created]() { created = true; });
    // At this point the start has been accepted and the read of attempt 501 waits at the latch,
    // which is the moment the user steps in.
    QVERIFY(QTest::qWaitFor([&] { return f.vm->selectingAttemptId() == 501; }, testsupport::kEventWaitMs));

    const auto held = f.repository.holdAttempts;
    // The read of attempt 2 must pass while that of 501 stays held; the local copy keeps the latch
    // so it can be opened later.
    f.repository.holdAttempts.reset();
    if (newForm)
        f.vm->startNew();
    else
        testsupport::awaitTask(f.vm->selectAttempt(2));
    held->open();
    QVERIFY(QTest::qWaitFor([&] { return created; }, testsupport::kEventWaitMs));
    QVERIFY(!f.vm->isCreating());
    if (newForm)
        QVERIFY(!f.vm->selectedAttempt());
    else
        QCOMPARE(f.vm->selectedAttempt()->attemptId, 2);
    // Holds for attempt 2 as well, although it is running: selecting an attempt shows it but does
    // not start a poll.
    QVERIFY(!f.vm->isPolling());
    QCOMPARE(f.clock.pendingTimers(), 0);
    // The one held read of 501 remains the only one; a poll step would have added another.
    QCOMPARE(f.attemptReads(501), 1);
}

void TestJdAnalysisViewModel::failedCreateKeepsTheDraft()
{
    Fixture f;
    f.loadConfig(configWith(3, 1000));
    testsupport::awaitTask(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")));
    f.vm->setDraftText(QStringLiteral("jd"));
    // The HTTP status is 200 and the refusal lies in the code of the answer, so success cannot be
    // told from the status alone.
    const ApiError refused(200, ApiError::kInsufficientPoints, QStringLiteral(R"({"code":407002})"));
    f.repository.created = Result<JdAnalysisCreateResult>::error(refused);
    testsupport::awaitTask(f.vm->createAnalysis());
    QCOMPARE(f.vm->errorMessage(), std::optional<QString>(refused.toString()));
    // Text, screenshot and tier are all still there, so the user can try again without entering
    // anything twice.
    QCOMPARE(f.vm->draftText(), QStringLiteral("jd"));
    QCOMPARE(f.vm->imageList().size(), 1);
    QCOMPARE(f.vm->selectedTierId(), std::optional<QString>(QStringLiteral("free")));
    QVERIFY(!f.vm->isCreating());
    // No attempt came of the refused start, so nothing may be selected.
    QCOMPARE(f.attemptReads(501), 0);
}

void TestJdAnalysisViewModel::pollKeepsGoingThroughFailures()
{
    Fixture f;
    const ApiError down(503, 0, QStringLiteral("down"));
    // The selection takes the running answer. The error is last in the script, so each poll step
    // from then on gets it.
    f.repository.attempts[9] = {Result<JdAnalysisAttemptDetail>::ok(detail(9, JdAnalysisAttemptStatus::running)),
                                Result<JdAnalysisAttemptDetail>::error(down)};
    testsupport::awaitTask(f.vm->selectAttempt(9));
    f.vm->pollAttemptUntilTerminal(9);
    QTRY_COMPARE(f.attemptReads(9), 2);
    QCOMPARE(f.vm->errorMessage(), std::optional<QString>(down.toString()));
    // A failed step reports its error but leaves the last good detail on screen.
    QCOMPARE(f.vm->selectedAttempt()->status, JdAnalysisAttemptStatus::running);
    // The second read was the first poll step. Reads 3, 4 and 5 each need one interval, so a
    // failure neither ends the poll nor changes its pace.
    for (int step = 3; step <= 5; ++step) {
        f.clock.advance(JdAnalysisViewModel::kPollIntervalMs);
        QTRY_COMPARE(f.attemptReads(9), step);
    }
    QVERIFY(f.vm->isPolling());
    // Opening the new form ends the poll, takes its timer away and clears the error the poll had
    // left.
    f.vm->startNew();
    QCOMPARE(f.clock.pendingTimers(), 0);
    QCOMPARE(f.vm->errorMessage(), std::optional<QString>());
}

// A poll answer that arrives after the user moved on is never shown, and the poll ends.
void TestJdAnalysisViewModel::stalePollNeverComesBack_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("another attempt chosen") << QStringLiteral("select");
    QTest::newRow("new form") << QStringLiteral("startNew");
    QTest::newRow("another attempt polled") << QStringLiteral("poll");
}

void TestJdAnalysisViewModel::stalePollNeverComesBack()
{
    QFETCH(QString, action);
    Fixture f;
    f.repository.attempts[1] = {Result<JdAnalysisAttemptDetail>::ok(detail(1, JdAnalysisAttemptStatus::running))};
    f.repository.attempts[2] = {Result<JdAnalysisAttemptDetail>::ok(detail(2, JdAnalysisAttemptStatus::succeeded))};
    // This read comes before the latch is set, so attempt 1 is on screen when its poll starts.
    testsupport::awaitTask(f.vm->selectAttempt(1));
    f.repository.holdAttempts = std::make_shared<Latch>();
    f.vm->pollAttemptUntilTerminal(1);
    QCOMPARE(f.attemptReads(1), 2); // the step is on its way

    const auto held = f.repository.holdAttempts;
    // Reads made from here on pass at once, while the poll step of attempt 1 stays held.
    f.repository.holdAttempts.reset();
    if (action == QLatin1String("select")) {
        testsupport::awaitTask(f.vm->selectAttempt(2));
        QCOMPARE(f.vm->selectedAttempt()->attemptId, 2);
    } else if (action == QLatin1String("startNew")) {
        f.vm->startNew();
        QVERIFY(!f.vm->selectedAttempt());
    } else {
        // A new poll takes the place of the old one. Attempt 2 has already succeeded, so the new
        // poll ends after its first step.
        f.vm->pollAttemptUntilTerminal(2);
        QTRY_COMPARE(f.vm->selectedAttempt()->attemptId, 2);
    }
    held->open();
    // The test expects that nothing happens, so there is no event to wait for. A short fixed wait
    // gives the released step time to run.
    QTest::qWait(20);
    QVERIFY(!f.vm->selectedAttempt() || f.vm->selectedAttempt()->attemptId == 2);
    // Had the old step set its timer again, this advance would bring a third read of attempt 1.
    f.clock.advance(10'000);
    QCOMPARE(f.attemptReads(1), 2);
    QVERIFY(!f.vm->isPolling());
}

// Choosing a second attempt while the first still loads: the first never replaces it.
void TestJdAnalysisViewModel::staleSelectionNeverComesBack()
{
    Fixture f;
    f.repository.attempts[1] = {Result<JdAnalysisAttemptDetail>::ok(detail(1, JdAnalysisAttemptStatus::succeeded))};
    f.repository.attempts[2] = {Result<JdAnalysisAttemptDetail>::ok(detail(2, JdAnalysisAttemptStatus::succeeded))};
    f.repository.holdAttempts = std::make_shared<Latch>();
    bool firstDone = false;
    // Runs up to the latch, so attempt 1 counts as being selected as soon as the call returns.
    detach(f.vm->selectAttempt(1), nullptr, "test", [&firstDone]() { firstDone = true; });
    QCOMPARE(f.vm->selectingAttemptId(), 1);
    const auto held = f.repository.holdAttempts;
    f.repository.holdAttempts.reset();
    testsupport::awaitTask(f.vm->selectAttempt(2));
    QCOMPARE(f.vm->selectedAttempt()->attemptId, 2);
    // The loading flag belongs to the latest selection. It goes down when attempt 2 has arrived,
    // although the read of attempt 1 is still open.
    QVERIFY(!f.vm->isLoadingAttempt());
    held->open();
    QVERIFY(QTest::qWaitFor([&] { return firstDone; }));
    QCOMPARE(f.vm->selectedAttempt()->attemptId, 2);
    // The late end of the first selection must leave the markers of the newer one as they are.
    QCOMPARE(f.vm->selectingAttemptId(), std::optional<qint64>());
    QVERIFY(!f.vm->isLoadingAttempt());
}

// The end of a poll reads the list while the user's refresh is still on its way: that older
// read, landing last, does not bring the ended attempt back as running.
void TestJdAnalysisViewModel::olderListReadLandingLastIsDropped()
{
    Fixture f;
    // Builds a list answer with attempt 9 in the given status, so the older and the newer read can
    // be told apart.
    const auto listed = [](JdAnalysisAttemptStatus status) {
        JdAnalysisAttemptSummary attempt;
        attempt.attemptId = 9;
        attempt.status = status;
        return Result<JdAnalysisAttemptList>::ok({{attempt}, 1});
    };
    const auto running = Result<JdAnalysisAttemptDetail>::ok(detail(9, JdAnalysisAttemptStatus::running));
    // The first running goes to the selection, the second to the first poll step, and succeeded to
    // the step after one interval.
    f.repository.attempts[9] = {running, running, Result<JdAnalysisAttemptDetail>::ok(detail(9, JdAnalysisAttemptStatus::succeeded))};
    f.repository.list = listed(JdAnalysisAttemptStatus::running);
    testsupport::awaitTask(f.vm->selectAttempt(9));
    f.vm->pollAttemptUntilTerminal(9);
    // Waits for the timer as well as the read. Advancing the clock before the step has set its
    // timer would not make the next step come due.
    QVERIFY(QTest::qWaitFor([&] { return f.attemptReads(9) == 2 && f.clock.pendingTimers() == 1; },
                            testsupport::kEventWaitMs));

    f.repository.holdLists = std::make_shared<Latch>();
    bool olderDone = false;
    // The fake copies its answer when asked, so this read carries the running status however late
    // it lands.
    detach(f.vm->refreshAttempts(), nullptr, "test", [&olderDone]() { olderDone = true; });
    const auto held = f.repository.holdLists;
    f.repository.holdLists.reset();
    f.repository.list = listed(JdAnalysisAttemptStatus::succeeded);
    // Brings the third read, which succeeds and ends the poll; the poll then reads the list a
    // second time, past the held read.
    f.clock.advance(JdAnalysisViewModel::kPollIntervalMs);
    // The list no longer counts as loading although the older read is still open, because the
    // newer read has taken its place.
    QVERIFY(QTest::qWaitFor([&] { return !f.vm->isPolling() && !f.vm->isLoadingAttempts(); }, testsupport::kEventWaitMs));
    QCOMPARE(f.vm->attemptList().first().status, JdAnalysisAttemptStatus::succeeded);

    held->open();
    QVERIFY(QTest::qWaitFor([&] { return olderDone; }, testsupport::kEventWaitMs));
    // The order in which the reads were started decides, not the order in which they land.
    QCOMPARE(f.vm->attemptList().first().status, JdAnalysisAttemptStatus::succeeded);
    QVERIFY(!f.vm->isLoadingAttempts());
}

void TestJdAnalysisViewModel::initialAttemptAndTopic()
{
    {
        // Opens the screen on attempt 42 with topic 3, as a link to one topic of a report would
        // need.
        Fixture f(true, 42, 3);
        f.repository.attempts[42] = {Result<JdAnalysisAttemptDetail>::ok(detail(42, JdAnalysisAttemptStatus::running))};
        testsupport::awaitTask(f.vm->load());
        // The initial attempt is read last, after the configuration and the list.
        QCOMPARE(f.repository.calls, (QStringList{QStringLiteral("config"), QStringLiteral("list 1"),
                                                  QStringLiteral("attempt 42")}));
        QCOMPARE(f.vm->selectedAttempt()->attemptId, 42);
        QVERIFY(!f.vm->isPolling()); // shown, not followed
        // The topic belongs to the initial attempt and is handed out once: 7 gets nothing and does
        // not use it up, 42 gets 3, and a second call with 42 gets nothing.
        QCOMPARE(f.vm->takeInitialTopicIndex(7), std::optional<qint64>());
        QCOMPARE(f.vm->takeInitialTopicIndex(42), std::optional<qint64>(3));
        QCOMPARE(f.vm->takeInitialTopicIndex(42), std::optional<qint64>());
    }
    {
        // A topic without an attempt has nothing to belong to. Asking with 0 shows that a missing
        // attempt id is not treated as attempt 0.
        Fixture f(true, std::nullopt, 3);
        testsupport::awaitTask(f.vm->load());
        QCOMPARE(f.vm->takeInitialTopicIndex(0), std::optional<qint64>());
        QVERIFY(!f.repository.calls.join(u',').contains(QStringLiteral("attempt")));
    }
}

void TestJdAnalysisViewModel::pointsBalance()
{
    Fixture f;
    QCOMPARE(f.vm->pointsBalance(), std::optional<qint64>());
    testsupport::awaitTask(f.vm->load());
    // Waits, because the balance may arrive after load() has returned.
    QTRY_COMPARE(f.vm->pointsBalance(), std::optional<qint64>(120));
    // A read by another screen reaches it without a read of its own.
    const int reads = f.users.reads;
    UserProfile elsewhere;
    elsewhere.point = 90;
    // Stands for another screen that has read the profile. The value must come through the store's
    // signal, with the number of reads unchanged.
    f.profiles.record(elsewhere);
    QCOMPARE(f.vm->pointsBalance(), std::optional<qint64>(90));
    QCOMPARE(f.users.reads, reads);
}

void TestJdAnalysisViewModel::disposedIgnoresLateResults()
{
    Fixture f;
    f.repository.attempts[5] = {Result<JdAnalysisAttemptDetail>::ok(detail(5, JdAnalysisAttemptStatus::running))};
    f.repository.holdUploads = std::make_shared<Latch>();
    f.repository.holdAttempts = std::make_shared<Latch>();
    detach(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")), nullptr, "test");
    // One upload and one poll step are now held, so both kinds of late answer are covered.
    f.vm->pollAttemptUntilTerminal(5);
    // Set before dispose(), so dispose() itself must not signal either.
    QSignalSpy changed(f.vm.get(), &JdAnalysisViewModel::changed);
    f.vm->dispose();
    QVERIFY(f.repository.uploadCancellations.at(0)->isCancelled());
    f.repository.holdUploads->open();
    f.repository.holdAttempts->open();
    UserProfile elsewhere;
    elsewhere.point = 1;
    // A change in the shared store outlives this view model and must no longer reach it.
    f.profiles.record(elsewhere);
    QTest::qWait(20);
    f.clock.advance(10'000);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!f.vm->selectedAttempt());
    // The one read is the held step from before. Neither its answer nor the advance of the clock
    // leads to another.
    QCOMPARE(f.attemptReads(5), 1);
    QCOMPARE(f.users.reads, 0);

    // Destroyed while a call waits: the late answer finds nothing to change.
    Fixture g;
    g.repository.holdAttempts = std::make_shared<Latch>();
    detach(g.vm->selectAttempt(5), nullptr, "test");
    // Only the view model goes. The fixture stays, because the held call still runs inside its
    // fake repository and reads from it once the latch opens.
    g.vm.reset();
    g.repository.holdAttempts->open();
    QTest::qWait(20);
}

// The whole road over the stand-in: configuration, a start, and 2-second reads to the report.
void TestJdAnalysisViewModel::againstTheLocalService()
{
    LocalServiceFixture service;
    StandInApiClient api(service);
    const QString account = QStringLiteral("+8613800000002");
    // Signs in at the service and gives the client the resulting token, so the calls below run as
    // that account.
    api.credentials.setToken(accountStandIn(service.service())->signIn(account, account, QString()));
    TemporaryPreferences file;
    auto store = std::make_shared<PreferencesStore>(file.filePath());
    AnalyticsIdentityService identity{store, []() { return QStringLiteral("uuid"); }};
    UserApiImpl userApi(api.client.get());
    UserProfileStore profiles;
    UserRepositoryImpl users(&userApi, &identity, &profiles);
    JdAnalysisApiImpl jdApi(api.client.get(), &api.network);
    JdAnalysisRepositoryImpl repository(&jdApi);
    FakeClock clock;
    // Last of the objects here, so it is destroyed before the repositories, the store and the
    // clock it was given.
    JdAnalysisViewModel vm(&repository, &users, &profiles, &clock);

    testsupport::awaitTask(vm.load());
    QCOMPARE(ids(vm.selectableTiers()), (QStringList{QStringLiteral("free"), QStringLiteral("general"), QStringLiteral("best")}));
    QTRY_COMPARE(vm.pointsBalance(), std::optional<qint64>(1000));
    vm.setSelectedTierId(QStringLiteral("general"));
    // A small picture encoded as PNG in memory, so the upload carries real image bytes and no file
    // is needed.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    testsupport::awaitTask(vm.attachImage(png, QStringLiteral("image/png"), QStringLiteral("shot.png")));
    // The view model's own error message goes into the test output, since a missing key alone
    // would not tell why the upload failed.
    QVERIFY2(vm.imageList().at(0).key, qPrintable(vm.errorMessage().value_or(QString())));
    vm.setDraftText(QStringLiteral("Senior Backend Engineer"));

    testsupport::awaitTask(vm.createAnalysis());
    QVERIFY2(vm.selectedAttempt(), qPrintable(vm.errorMessage().value_or(QString())));
    QCOMPARE(vm.selectedAttempt()->status, JdAnalysisAttemptStatus::queued);
    QCOMPARE(vm.attemptList().size(), 1);
    // The start took the 30 points of the general tier: 1000 becomes 970, read back from the
    // service.
    QTRY_COMPARE(vm.pointsBalance(), std::optional<qint64>(970));
    QTRY_COMPARE(vm.selectedAttempt()->status, JdAnalysisAttemptStatus::running); // the first poll step
    // The clock moves by hand while the calls to the service take real time, hence the waiting
    // checks around this step.
    clock.advance(JdAnalysisViewModel::kPollIntervalMs);
    QTRY_COMPARE(vm.selectedAttempt()->status, JdAnalysisAttemptStatus::succeeded);
    QVERIFY(vm.selectedAttempt()->reportV2);
    QCOMPARE(vm.selectedAttempt()->reportV2->displayTitle(), QStringLiteral("Senior Backend Engineer"));
    QTRY_VERIFY(!vm.isLoadingAttempts());
    // The row in the list was queued or running before; the read at the end of the poll brings it
    // to the same status as the detail.
    QCOMPARE(vm.attemptList().at(0).status, JdAnalysisAttemptStatus::succeeded);
    QVERIFY(!vm.isPolling());
    // Looks at the state of the service itself: the uploaded screenshot arrived there as part of
    // the attempt.
    QCOMPARE(jdAnalysisRoutesState(service.service()).attempts.at(0).imageKeys.size(), 1);
}

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in this
// source file. The test slots that follow are declared in the class, so they run like the others.
QTEST_MAIN(TestJdAnalysisViewModel)
#include "tst_jd_analysis_view_model.moc"

// The lists the screen shows: an upload that ends changes its own row only; a removal
// removes that row and leaves the others alone.
void TestJdAnalysisViewModel::screenRows()
{
    Fixture f;
    // The testers watch the three row models for the rest of the function and fail the test on an
    // inconsistent signal or index. They are declared after the fixture, so they are gone before
    // the models.
    QAbstractItemModelTester tiersTester(f.vm->selectableTierRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester attemptsTester(f.vm->attemptRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester imagesTester(f.vm->imageRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    JdAnalysisAttemptSummary attempt;
    attempt.attemptId = 9;
    attempt.title = QStringLiteral("Backend");
    attempt.status = JdAnalysisAttemptStatus::succeeded;
    f.repository.list = Result<JdAnalysisAttemptList>::ok({{attempt}, 1});
    // With the free quota used, general is the one row left, at 30 points.
    f.loadConfig(configWith(3, 1000, true));
    auto *tiers = f.vm->selectableTierRows();
    QCOMPARE(tiers->rowCount(), 1);
    QCOMPARE(tiers->data(tiers->index(0), tiers->roleOf("tierId")).toString(), QStringLiteral("general"));
    QCOMPARE(tiers->data(tiers->index(0), tiers->roleOf("points")).toLongLong(), 30);
    auto *attempts = f.vm->attemptRows();
    QCOMPARE(attempts->rowCount(), 1);
    QCOMPARE(attempts->data(attempts->index(0), attempts->roleOf("title")).toString(), QStringLiteral("Backend"));
    QCOMPARE(attempts->data(attempts->index(0), attempts->roleOf("status")).toString(), QStringLiteral("succeeded"));

    auto *images = f.vm->imageRows();
    f.repository.holdUploads = std::make_shared<Latch>();
    const auto held = f.repository.holdUploads;
    bool firstDone = false;
    detach(f.vm->attachImage(QByteArray(4, 'x'), QStringLiteral("image/png"), QStringLiteral("a.png")), nullptr, "test",
           [&firstDone]() { firstDone = true; });
    // The second upload can now finish while the first one is still held, so the two rows end at
    // different times.
    f.repository.holdUploads.reset();
    // Both spies start after the first row has been inserted and before the second one is
    // attached.
    QSignalSpy changedRows(images, &QAbstractItemModel::dataChanged);
    QSignalSpy removedRows(images, &QAbstractItemModel::rowsRemoved);
    testsupport::awaitTask(f.vm->attachImage(QByteArray(4, 'y'), QStringLiteral("image/png"), QStringLiteral("b.png")));
    QCOMPARE(images->rowCount(), 2);
    QCOMPARE(changedRows.count(), 1);
    // The first argument of dataChanged is the top left index: row 1 is the second screenshot, and
    // row 0 is not touched.
    QCOMPARE(changedRows.at(0).at(0).value<QModelIndex>().row(), 1);
    QVERIFY(images->data(images->index(1), images->roleOf("uploaded")).toBool());
    QVERIFY(images->data(images->index(0), images->roleOf("uploading")).toBool());

    // Cleared so that the check below counts changes from the removal alone.
    changedRows.clear();
    f.vm->removeImage(f.vm->imageList().at(0).localId);
    QCOMPARE(removedRows.count(), 1);
    // Argument 1 of rowsRemoved is the first removed row. A model reset in place of this signal
    // would make the screen rebuild the rows that stay.
    QCOMPARE(removedRows.at(0).at(1).toInt(), 0);
    QCOMPARE(changedRows.count(), 0);
    // The second screenshot has moved up from row 1 to row 0 with its data intact.
    QCOMPARE(images->data(images->index(0), images->roleOf("name")).toString(), QStringLiteral("b.png"));
    // The held upload ends before the fake it waits in goes.
    held->open();
    QVERIFY(QTest::qWaitFor([&] { return firstDone; }));
}

// The screen's commands run the operations and show them running until they end.
void TestJdAnalysisViewModel::commandsRunTheOperations()
{
    Fixture f;
    f.repository.config = Result<JdAnalysisConfig>::ok(configWith(3, 1000));
    f.repository.attempts[7] = {Result<JdAnalysisAttemptDetail>::ok(detail(7, JdAnalysisAttemptStatus::succeeded))};
    // Loading reads no attempt detail here, so the latch holds back just the selection further
    // down.
    f.repository.holdAttempts = std::make_shared<Latch>();

    f.vm->loadCommand()->trigger();
    QTRY_VERIFY(f.vm->loadCommand()->succeeded());
    QCOMPARE(f.repository.calls, (QStringList{QStringLiteral("config"), QStringLiteral("list 1")}));

    f.vm->selectAttemptCommand()->trigger(QVariant(7));
    // Checked straight after the trigger: the read waits at the latch, so the command has to show
    // itself as running.
    QVERIFY(f.vm->selectAttemptCommand()->running());
    // Read by property name, the way QML reaches them. The separate has-flag tells "no attempt"
    // apart from an id.
    QVERIFY(f.vm->property("hasSelectingAttempt").toBool());
    QCOMPARE(f.vm->property("selectingAttemptId").toLongLong(), 7);
    f.repository.holdAttempts->open();
    QTRY_VERIFY(!f.vm->selectAttemptCommand()->running());
    QVERIFY(f.vm->property("hasSelectedAttempt").toBool());
    QCOMPARE(f.vm->property("selectedAttemptId").toLongLong(), 7);

    // The screen hands a screenshot over as a map.
    f.vm->attachImageCommand()->trigger(QVariantMap{{QStringLiteral("bytes"), QByteArray(4, 'x')},
                                                    {QStringLiteral("contentType"), QStringLiteral("image/png")},
                                                    {QStringLiteral("fileName"), QStringLiteral("a.png")}});
    // The entry is checked after the command has succeeded, as the upload may end after trigger()
    // returns.
    QTRY_VERIFY(f.vm->attachImageCommand()->succeeded());
    QCOMPARE(f.vm->imageList().size(), 1);
    QCOMPARE(f.vm->imageList().at(0).name, QStringLiteral("a.png"));
}
