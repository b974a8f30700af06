/*
 * Checks how picked files become an import, and how recent imports turn into labels and list rows.
 * The choice tests call read() directly and compare its refusal or its files. The threading test
 * runs a whole start() against a fake repository while a named pipe holds the file back halfway
 * and inotify counts the reads. Its helpers use POSIX and Linux calls, and they must be set up
 * before the import starts: the counter has to watch the folder before a file is opened, and the
 * pipe has to exist under its name.
 */
#include "coro_wait.h"
#include "resume_only_interview_repository.h"
#include "ui/knowledge_base/view_models/knowledge_import_start.h"

#include <QAbstractItemModelTester>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Picked = KnowledgeImportStart::PickedFile;
using Stage = KnowledgeImportViewModel::UploadStage;

// The path stays empty because the bytes are given, and the reported size matches their number.
Picked loaded(const QString &name, qint64 size)
{
    return {name, QString(), size, QByteArray(size, 'x')};
}

// Without files the source stays unset, which is different from a source with an empty list;
// rows() relies on this for the fallback label.
KnowledgeImportBatch batchOf(qint64 id, KnowledgeImportBatchStatus status, QStringList files = {})
{
    KnowledgeImportBatch batch;
    batch.id = id;
    batch.status = status;
    if (!files.isEmpty()) {
        KnowledgeImportBatchSource source;
        for (const QString &file : files)
            source.files.append({file});
        batch.source = source;
    }
    return batch;
}

// The upload side of an import: keeps each file handed over and lets every step succeed.
class FakeUploads : public UnusedInterviewRepository {
public:
    QList<KnowledgeImportFile> created;

    QCoro::Task<Result<KnowledgeImportUploadTarget>> createKnowledgeImportUpload(KnowledgeImportFile file) override
    {
        // Appended before the size is used, so numbers start at 1: the first file gets upload id 1
        // and "ref-1".
        created.append(file);
        KnowledgeImportUploadTarget target;
        target.uploadId = created.size();
        target.uploadRef = QStringLiteral("ref-%1").arg(created.size());
        // 16 MiB is twice the largest file used here, so the target's own bound does not come into
        // play.
        target.maxBytes = 16 * 1024 * 1024;
        co_return Result<KnowledgeImportUploadTarget>::ok(target);
    }
    // Ends at once without reporting progress or looking at the cancellation.
    QCoro::Task<Result<void>> uploadKnowledgeImportFile(KnowledgeImportUploadTarget, KnowledgeImportFile,
                                                        KnowledgeImportProgress,
                                                        std::shared_ptr<KnowledgeImportUploadCancellation>) override
    {
        co_return Result<void>::ok();
    }
    QCoro::Task<Result<KnowledgeImportBatch>> createKnowledgeImportBatch(QString, QStringList) override
    {
        KnowledgeImportBatch batch;
        batch.id = 7;
        co_return Result<KnowledgeImportBatch>::ok(batch);
    }
};

// Keeps both kinds of toast, since a finished import is told by an info message and a failed one
// by an error.
class Toasts : public NotificationManager {
public:
    QStringList errors;
    QStringList infos;
    void showErrorToast(const QString &message) override { errors.append(message); }
    void showInfoToast(const QString &message) override { infos.append(message); }
    QCoro::Task<TopCard *> showTopSnackBar(int, const QString &, const QString &, TopCard::Options) override
    {
        co_return nullptr;
    }
};

// A named pipe that reads as a file, fed by a thread of its own: half of the bytes, then the
// rest once the test lets it go on. A reader that holds the UI thread cannot be let go on,
// so after a generous bound the rest follows anyway and the test can say what happened.
class SlowPipe {
public:
    static constexpr int kBoundMs = 30'000;

    // The thread starts only if the pipe could be made, and isValid() tells this afterwards. The
    // thread owns the bytes but uses this object's fields, so the destructor has to wait for it.
    SlowPipe(const QString &path, QByteArray bytes) : m_path(QFile::encodeName(path))
    {
        if (::mkfifo(m_path.constData(), 0600) != 0)
            return;
        m_writer = std::thread([this, bytes = std::move(bytes)] { _feed(bytes); });
    }
    // The writer can be stuck in three places: opening the pipe without a reader, waiting for the
    // semaphore, or writing into a full pipe. The release, the open and the draining loop free it
    // from each, so that the join returns.
    ~SlowPipe()
    {
        if (!m_writer.joinable())
            return;
        // A writer still waiting for its reader, or for the test, ends too: its bytes go nowhere.
        m_goOn.release();
        // Opening a pipe for reading with O_NONBLOCK returns at once, even without a writer, and
        // wakes a writer that waits in its own open.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        char sink[65536];
        // A read gives 0 or less while nothing is there to take, so the loop yields and tries
        // again until the writer has closed its end.
        while (!m_done) {
            if (fd < 0 || ::read(fd, sink, sizeof sink) <= 0)
                std::this_thread::yield();
        }
        if (fd >= 0)
            ::close(fd);
        m_writer.join();
    }
    bool isValid() const { return m_writer.joinable(); }
    // True once the first half is written. For a file far larger than the pipe's buffer this means
    // that a reader has already taken most of that half.
    bool isHalfWay() const { return m_halfWay; }
    void goOn() { m_goOn.release(); }
    // Whether the rest was asked for before the bound ran out; meaningful once the reader is done.
    bool wentOnInTime() const { return m_wentOnInTime; }

private:
    void _feed(const QByteArray &bytes)
    {
        // A reader that closes early is no reason to end the test process.
        sigset_t pipe;
        // The mask belongs to the calling thread, so the test's own thread is not affected. With
        // SIGPIPE blocked, writing to a pipe without readers returns an error instead.
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        const int fd = ::open(m_path.constData(), O_WRONLY); // waits for a reader
        // An odd size loses nothing: 7 bytes go out as 3 and then 4.
        const qsizetype half = bytes.size() / 2;
        _write(fd, bytes.first(half));
        m_halfWay = true;
        // True when goOn() came within 30 seconds, false when the wait ran out. It is stored
        // before the rest is written, so a reader that has reached the end of the file can rely on
        // it.
        m_wentOnInTime = m_goOn.tryAcquire(1, kBoundMs);
        _write(fd, bytes.sliced(half));
        ::close(fd);
        // Set after the close, because the destructor goes on draining until it sees this.
        m_done = true;
    }
    // A write may take just a part of the bytes, so the loop goes on with what is left. An error,
    // such as a reader that has gone, ends it quietly.
    static void _write(int fd, QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const ssize_t written = ::write(fd, bytes.data(), size_t(bytes.size()));
            if (written <= 0)
                return;
            bytes = bytes.sliced(written);
        }
    }

    QByteArray m_path;
    QSemaphore m_goOn;
    // The three flags are set on the writer's thread and read on the test's, hence atomic.
    std::atomic<bool> m_halfWay = false;
    std::atomic<bool> m_wentOnInTime = false;
    std::atomic<bool> m_done = false;
    std::thread m_writer;
};

// How many times each file in a folder was opened for reading and closed again.
class ReadCounter {
public:
    // Non-blocking, so that reads() stops when no events are left and does not wait for more.
    explicit ReadCounter(const QString &folder) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        // The event comes when a file that was opened without write access is closed. Writers are
        // therefore not counted, neither the pipe's feeding thread nor the one that fills the
        // notes. Watching the folder makes each event carry a file name.
        m_valid = m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CLOSE_NOWRITE) >= 0;
    }
    ~ReadCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_valid; }
    // Takes in the events waiting since the last call and adds them to the running totals, so a
    // second call does not start again from zero.
    QMap<QString, int> reads()
    {
        // The buffer is read as event structures, so it needs their alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // An event about the folder itself carries no name and is passed over.
                if (event->len > 0)
                    ++m_reads[QFile::decodeName(event->name)];
                // Events differ in length: the fixed part is followed by len bytes of padded name.
                // With a fixed part of 16 bytes and len 16, the next event starts 32 bytes on.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_reads;
    }

private:
    int m_fd;
    bool m_valid = false;
    QMap<QString, int> m_reads;
};

} // namespace

// The test data carries this list as a column, which takes a meta type. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<KnowledgeImportStart::PickedFile>)

class TestKnowledgeImportStart : public QObject {
    Q_OBJECT
private slots:
    // The whole choice is refused at the first file that fails, in the picker's order.
    void choice_data()
    {
        // An empty refusal means that the choice is accepted, and types then lists the content
        // type expected for each file in order.
        QTest::addColumn<QList<Picked>>("picked");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("types");
        const QString many = KnowledgeImportStart::tooManyFilesMessage();
        const QString kind = KnowledgeImportStart::unsupportedMessage();
        const QString size = KnowledgeImportStart::sizeMessage();
        // No file and six files get the same message, so the accepted count runs from one to five.
        QTest::newRow("none") << QList<Picked>{} << many << QStringList{};
        QTest::newRow("six") << QList<Picked>(6, loaded("a.md", 1)) << many << QStringList{};
        QTest::newRow("five") << QList<Picked>(5, loaded("a.md", 1)) << QString() << QStringList(5, "text/markdown");
        // 524'288 is 512 × 1024, the largest markdown size accepted, and the next row adds one
        // byte. The upper-case ending must be recognised as well.
        QTest::newRow("upper-case markdown at 512 KiB") << QList<Picked>{loaded("N.MD", 524'288)} << QString()
                                                        << QStringList{"text/markdown"};
        QTest::newRow("markdown one byte over") << QList<Picked>{loaded("n.markdown", 524'289)} << size << QStringList{};
        // 8'388'608 is 8 × 1024 × 1024, so a PDF may be sixteen times as large as a markdown file.
        QTest::newRow("pdf at 8 MiB") << QList<Picked>{loaded("P.Pdf", 8'388'608)} << QString()
                                      << QStringList{"application/pdf"};
        QTest::newRow("pdf one byte over") << QList<Picked>{loaded("p.pdf", 8'388'609)} << size << QStringList{};
        // A file of 0 bytes gets the size message too, so the size is bounded from below as well.
        QTest::newRow("empty") << QList<Picked>{loaded("e.pdf", 0)} << size << QStringList{};
        QTest::newRow("text file") << QList<Picked>{loaded("notes.txt", 10)} << kind << QStringList{};
        // The third file is refused for its kind, and the two good ones before it must not come
        // through either.
        QTest::newRow("third of five refused")
            << QList<Picked>{loaded("a.md", 1), loaded("b.pdf", 1), loaded("c.docx", 1), loaded("d.md", 1),
                             loaded("e.md", 1)}
            << kind << QStringList{};
        // The reported size passes, the bytes given do not.
        QTest::newRow("bytes larger than reported")
            << QList<Picked>{{"a.md", QString(), 10, QByteArray(524'289, 'x')}} << size << QStringList{};
    }
    void choice()
    {
        QFETCH(QList<Picked>, picked);
        QFETCH(QString, refusal);
        QFETCH(QStringList, types);
        const auto choice = KnowledgeImportStart::read(picked);
        // The refusal is optional, and a missing one is compared as an empty string to match the
        // column.
        QCOMPARE(choice.refusal.value_or(QString()), refusal);
        QStringList got;
        for (const auto &file : choice.files)
            got.append(file.contentType);
        QCOMPARE(got, types);
        // An accepted choice has at least one file, so first() may be called here but not after a
        // refusal.
        if (refusal.isEmpty())
            QCOMPARE(choice.files.first().name, picked.first().name);
    }

    // Files without loaded bytes are read from their paths; one that grew past its limit
    // after the picker measured it is refused on its real length.
    void readsFromPaths()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto write = [&](const QString &name, qsizetype size) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file closes when the lambda returns, so its bytes are on disk before the picker
            // measures it.
            file.write(QByteArray(size, 'm'));
        };
        write("notes.md", 12);
        write("big.md", 524'289);
        auto picked = KnowledgeImportStart::pickedFromUrls({QUrl::fromLocalFile(dir.filePath("notes.md"))});
        QCOMPARE(picked.first().size, 12);
        auto choice = KnowledgeImportStart::read(picked);
        QVERIFY(!choice.refusal);
        QCOMPARE(choice.files.first().bytes, QByteArray(12, 'm'));
        QCOMPARE(choice.files.first().name, QStringLiteral("notes.md"));

        // Without bytes the path has to be read. The reported 100 bytes would pass, but the
        // 524'289 on disk are one over the limit.
        choice = KnowledgeImportStart::read({{"big.md", dir.filePath("big.md"), 100, std::nullopt}});
        QCOMPARE(choice.refusal.value_or(QString()), KnowledgeImportStart::sizeMessage());
        // The name and the reported size are acceptable, so the refusal comes from the reading
        // itself and has its own message.
        choice = KnowledgeImportStart::read({{"gone.md", dir.filePath("gone.md"), 100, std::nullopt}});
        QCOMPARE(choice.refusal.value_or(QString()), KnowledgeImportStart::failedMessage());
    }

    // A PDF at its limit that arrives slowly: the UI thread goes on turning while it is read,
    // each file is read once, and an import whose screen went away meanwhile does nothing.
    void readsOffTheUiThread_data()
    {
        QTest::addColumn<bool>("screenGone");
        QTest::newRow("imported") << false;
        QTest::newRow("screen gone while reading") << true;
    }
    void readsOffTheUiThread()
    {
        QFETCH(bool, screenGone);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray notes("# notes");
        {
            // The inner block closes this file before the counter begins to watch the folder.
            QFile file(dir.filePath("notes.md"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(notes);
        }
        // A PDF exactly at its limit is accepted, and it is far larger than a pipe's buffer, so it
        // cannot slip through before the writer pauses.
        const QByteArray paper(knowledgeImportMaxBytesFor(QStringLiteral("paper.pdf")), 'p');
        ReadCounter counter(dir.path());
        QVERIFY(counter.isValid());
        // Lies in the watched folder, so that the counter sees the pipe being read like a plain
        // file.
        SlowPipe pipe(dir.filePath("paper.pdf"), paper);
        QVERIFY(pipe.isValid());

        FakeUploads repository;
        Toasts toasts;
        // Held by a unique_ptr so that the timer can destroy it in the middle of the read, as
        // happens when the screen goes away.
        auto vm = std::make_unique<KnowledgeImportViewModel>(
            KnowledgeImportViewModel::Services{&repository, nullptr, nullptr, nullptr, {}});
        // Stands for the window's drawing: turns of the UI thread's event loop seen mid-file.
        int turnsWhileReading = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, &ticker, [&] {
            // Ticks count only once the pipe is halfway. The third one acts, and later ticks raise
            // the count to 4, 5 and so on and return here, so the pipe is let go on once. A read
            // on the UI thread would keep this timer from firing at all.
            if (!pipe.isHalfWay() || ++turnsWhileReading != 3)
                return;
            // Destroyed before the pipe goes on, so the read cannot finish while the view model
            // still exists.
            if (screenGone)
                vm.reset();
            pipe.goOn();
        });
        ticker.start();

        // The size is given by hand because a pipe does not report how much will come through it.
        // Neither file has its bytes loaded, so both must be read from their paths.
        const QList<Picked> picked{{QStringLiteral("paper.pdf"), dir.filePath("paper.pdf"), paper.size(), std::nullopt},
                                   {QStringLiteral("notes.md"), dir.filePath("notes.md"), notes.size(), std::nullopt}};
        auto importing = KnowledgeImportStart::start(vm.get(), &toasts, picked);
        // Twice the pipe's bound, 60 seconds, so a UI thread that stood still ends in the message
        // below and not in this timeout.
        testsupport::awaitTask(std::move(importing), 2 * SlowPipe::kBoundMs);
        ticker.stop();

        QVERIFY2(pipe.wentOnInTime(), "the UI thread stood still while the file was read");
        const QMap<QString, int> once{{QStringLiteral("paper.pdf"), 1}, {QStringLiteral("notes.md"), 1}};
        // One read each in both cases: the notes are read even when the screen went away during
        // the paper.
        QCOMPARE(counter.reads(), once);
        QVERIFY(toasts.errors.isEmpty());
        if (screenGone) {
            // With the view model gone the import ends silently, with no upload created, no
            // message of a start and, as checked above, no error.
            QVERIFY(repository.created.isEmpty());
            QVERIFY(toasts.infos.isEmpty());
            return;
        }
        // Both files were handed over in the order they were picked, with the bytes that came from
        // disk and through the pipe.
        QCOMPARE(repository.created.size(), 2);
        QCOMPARE(repository.created.at(0).name, QStringLiteral("paper.pdf"));
        QVERIFY(repository.created.at(0).bytes == paper);
        QCOMPARE(repository.created.at(1).bytes, notes);
        QCOMPARE(toasts.infos, QStringList{KnowledgeImportStart::startedMessage()});
    }

    void actionLabel_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("label");
        QTest::newRow("idle") << Stage::idle << 0.0 << "Import file";
        QTest::newRow("preparing") << Stage::preparing << 0.0 << "Cancel upload";
        // 0.425 is 42.5 percent and must read 43, so a half is rounded up.
        QTest::newRow("uploading 42.5 %") << Stage::uploading << 0.425 << QString::fromUtf8("Cancel upload · 43%");
        QTest::newRow("uploading 0 %") << Stage::uploading << 0.0 << QString::fromUtf8("Cancel upload · 0%");
        // While submitting, the label shows no percentage and no longer offers to cancel, even
        // though the progress stands at 1.
        QTest::newRow("submitting") << Stage::submitting << 1.0 << "Submitting";
    }
    void actionLabel()
    {
        QFETCH(Stage, stage);
        QFETCH(double, progress);
        QFETCH(QString, label);
        QCOMPARE(KnowledgeImportStart::actionLabel(stage, progress), label);
    }

    void rows()
    {
        using Status = KnowledgeImportBatchStatus;
        // A fixed locale keeps the time's wording independent of the machine that runs the test.
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        // A batch without a source falls back to "PDF". Otherwise the first name stands for the
        // rest: three files give "a.md +2".
        QCOMPARE(KnowledgeImportRecentRows::sourceLabel(batchOf(1, Status::queued)), QStringLiteral("PDF"));
        QCOMPARE(KnowledgeImportRecentRows::sourceLabel(batchOf(1, Status::queued, {"a.md", "b.pdf"})),
                 QStringLiteral("a.md +1"));
        QCOMPARE(KnowledgeImportRecentRows::sourceLabel(batchOf(1, Status::queued, {"a.md", "b.pdf", "c.md"})),
                 QStringLiteral("a.md +2"));

        // A succeeded batch without a count or a time: the badge text and 0 records.
        auto done = KnowledgeImportRecentRows::rowOf(batchOf(1, Status::succeeded, {"a.md"}), locale);
        // The missing time drops out together with its separator, while the missing count is shown
        // as 0.
        QCOMPARE(done.subtitle, QString::fromUtf8("Ready to review · 0 records"));
        auto timed = batchOf(2, Status::succeeded);
        timed.extractedCount = 7;
        timed.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
        // The time is taken from timeText(), so this line checks the order and the separators, and
        // the next one the time itself.
        QCOMPARE(KnowledgeImportRecentRows::rowOf(timed, locale).subtitle,
                 QString::fromUtf8("Ready to review · ") + KnowledgeImportRecentRows::timeText(timed.createdAt, locale)
                     + QString::fromUtf8(" · 7 records"));
        QVERIFY(KnowledgeImportRecentRows::timeText(timed.createdAt, locale).contains(QLatin1String("9:05")));
        QVERIFY(KnowledgeImportRecentRows::rowOf(batchOf(3, Status::running), locale).subtitle.isEmpty());

        // Only a failed batch with a message of its own gets the failure line.
        auto failed = batchOf(4, Status::failed);
        // No message and one made of blanks count alike: neither gives a failure line.
        QVERIFY(!KnowledgeImportRecentRows::rowOf(failed, locale).failedNote);
        failed.errorMessage = QStringLiteral("  ");
        QVERIFY(!KnowledgeImportRecentRows::rowOf(failed, locale).failedNote);
        failed.errorMessage = QStringLiteral("parser crashed");
        const auto failedRow = KnowledgeImportRecentRows::rowOf(failed, locale);
        QVERIFY(failedRow.failedNote);
        // The badge shows statusText, while status keeps the lower-case name of the state.
        QCOMPARE(failedRow.statusText, QStringLiteral("Failed"));
        QCOMPARE(failedRow.status, QStringLiteral("failed"));
    }

    // The model shows the newest three and follows the batches by id, under the tester.
    void modelFollowsBatches()
    {
        using Status = KnowledgeImportBatchStatus;
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        // Made without a parent, so the unique_ptr is its sole owner.
        std::unique_ptr<RowList<KnowledgeImportRecentRow>> model(KnowledgeImportRecentRows::newModel(nullptr));
        // Listens to the model's signals during the setRows calls below and turns an inconsistent
        // change into a test failure. Declared after the model, so it goes first.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<KnowledgeImportBatch> batches;
        // Ids run from 6 down to 1, newest first, and the rows are cut to the first three: 6, 5
        // and 4.
        for (qint64 id = 6; id >= 1; --id)
            batches.append(batchOf(id, Status::queued, {QStringLiteral("f%1.md").arg(id)}));
        model->setRows(KnowledgeImportRecentRows::rowsOf(batches, locale));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->value(0, "batchId").toLongLong(), 6);
        QCOMPARE(model->value(2, "sourceLabel").toString(), QStringLiteral("f4.md"));
        QCOMPARE(model->value(0, "statusText").toString(), QStringLiteral("Queued"));

        // 6 succeeds, 5 is dismissed: 4 and 3 move up.
        batches[0].status = Status::succeeded;
        // Index 1 is batch 5. The list is now 6, 4, 3, 2, 1, so the three rows become 6, 4 and 3.
        batches.removeAt(1);
        model->setRows(KnowledgeImportRecentRows::rowsOf(batches, locale));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->value(0, "status").toString(), QStringLiteral("succeeded"));
        QCOMPARE(model->value(1, "batchId").toLongLong(), 4);
        QCOMPARE(model->value(2, "batchId").toLongLong(), 3);
        // An empty list has to remove all three rows, still under the tester's eyes.
        model->setRows({});
        QCOMPARE(model->rowCount(), 0);
    }
};

// No window is needed here, but the timer and the tasks still need the event loop of the core
// application that this main sets up.
QTEST_GUILESS_MAIN(TestKnowledgeImportStart)
#include "tst_knowledge_import_start.moc"
