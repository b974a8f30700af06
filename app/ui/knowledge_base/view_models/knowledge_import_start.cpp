/*
 * Takes the user's picked files through checking, reading and importing, and turns batches into
 * rows for the recent-imports list. Both start() overloads wrap their input in a check function
 * and hand it to _start(), which runs it on a worker, then returns to import the files and show a
 * toast. The check yields either files or a refusal message, and one bad file refuses the whole
 * choice. The row functions keep no state and build their texts from a batch and a locale.
 */
#include "ui/knowledge_base/view_models/knowledge_import_start.h"

#include "utils/on_worker.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

QString KnowledgeImportStart::contentTypeFor(const QString &name)
{
    return name.toLower().endsWith(QLatin1String(".pdf")) ? QStringLiteral("application/pdf")
                                                           : QStringLiteral("text/markdown");
}

QList<KnowledgeImportStart::PickedFile> KnowledgeImportStart::pickedFromUrls(const QList<QUrl> &urls)
{
    QList<PickedFile> picked;
    for (const QUrl &url : urls) {
        // A URL that is not a local file gives an empty path here, so its size becomes 0 and
        // read() refuses it with the size message.
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        picked.append({info.fileName(), path, info.isFile() ? info.size() : 0, std::nullopt});
    }
    return picked;
}

KnowledgeImportStart::Choice KnowledgeImportStart::read(const QList<PickedFile> &picked)
{
    // An empty choice is refused with the same message as one that is too large.
    if (picked.isEmpty() || picked.size() > kMaxFiles)
        return {{}, tooManyFilesMessage()};
    QList<KnowledgeImportFile> files;
    for (const PickedFile &file : picked) {
        const QString contentType = contentTypeFor(file.name);
        // The content type alone cannot rule a file out, since contentTypeFor() calls everything
        // but ".pdf" Markdown; the name has to be checked with it.
        if (!isSupportedKnowledgeImportFile(file.name, contentType))
            return {{}, unsupportedMessage()};
        const qint64 limit = knowledgeImportMaxBytesFor(file.name);
        // The reported size is tested first, so an oversized or empty file is turned away without
        // being opened.
        if (file.size <= 0 || file.size > limit)
            return {{}, sizeMessage()};
        QByteArray bytes;
        // Bytes loaded by the picker are used as they are, but still pass the length check below,
        // as their reported size may differ.
        if (file.bytes) {
            bytes = *file.bytes;
        } else {
            QFile source(file.path);
            if (!source.open(QIODevice::ReadOnly))
                return {{}, failedMessage()};
            // One byte past the limit is enough to refuse it.
            bytes = source.read(limit + 1);
        }
        // The file may have changed since the picker measured it.
        if (bytes.isEmpty() || bytes.size() > limit)
            return {{}, sizeMessage()};
        files.append({file.name, bytes, contentType});
    }
    return {files, std::nullopt};
}

QString KnowledgeImportStart::actionLabel(KnowledgeImportViewModel::UploadStage stage, double progress)
{
    using Stage = KnowledgeImportViewModel::UploadStage;
    switch (stage) {
    case Stage::idle:
        return tr("Import file");
    case Stage::preparing:
        return tr("Cancel upload");
    // Progress is a fraction: 0.125 becomes 12.5, rounds to 13 and shows as "13%". The cast to an
    // integer keeps decimals out of the label.
    case Stage::uploading:
        // std::round takes halves away from zero.
        return tr("Cancel upload") + QStringLiteral(" · ") + QString::number(qint64(std::round(progress * 100)))
            + QLatin1Char('%');
    case Stage::submitting:
        return tr("Submitting");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new stage is not handled.
    return tr("Import file");
}

QString KnowledgeImportRecentRows::sourceLabel(const KnowledgeImportBatch &batch)
{
    const auto files = batch.source ? batch.source->files : QList<KnowledgeImportSourceFile>{};
    if (files.isEmpty())
        return QStringLiteral("PDF");
    if (files.size() == 1)
        return files.first().fileName;
    // Three files starting with a.pdf read "a.pdf +2".
    return files.first().fileName + QStringLiteral(" +") + QString::number(files.size() - 1);
}

QString KnowledgeImportRecentRows::statusText(KnowledgeImportBatchStatus status)
{
    switch (status) {
    case KnowledgeImportBatchStatus::queued:
        return tr("Queued");
    case KnowledgeImportBatchStatus::running:
        return tr("Extracting");
    case KnowledgeImportBatchStatus::succeeded:
        return tr("Ready to review");
    case KnowledgeImportBatchStatus::failed:
        return tr("Failed");
    }
    return {};
}

QString KnowledgeImportRecentRows::timeText(const std::optional<QDateTime> &createdAt, const QLocale &locale)
{
    if (!createdAt || !createdAt->isValid())
        return {};
    const QDateTime local = createdAt->toLocalTime();
    // The numeric date with the full year, then hours and minutes.
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Turns a pattern such as dd/MM/yy into dd/MM/yyyy. The test is needed because replacing "yy"
    // in a pattern that already has "yyyy" would double both halves.
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(local.date(), date) + QLatin1Char(' ')
        + locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
}

KnowledgeImportRecentRow KnowledgeImportRecentRows::rowOf(const KnowledgeImportBatch &batch, const QLocale &locale)
{
    KnowledgeImportRecentRow row;
    row.batchId = batch.id;
    // The untranslated status name, which QML can compare; statusText is the translated one for
    // display.
    row.status = kKnowledgeImportBatchStatusTable.wire(batch.status);
    row.sourceLabel = sourceLabel(batch);
    row.statusText = statusText(batch.status);
    row.timeText = timeText(batch.createdAt, locale);
    if (batch.status == KnowledgeImportBatchStatus::succeeded) {
        // The time is left out when unknown, without a stray separator: "Ready to review · 12
        // records". A missing count shows as 0.
        QStringList parts{row.statusText};
        if (!row.timeText.isEmpty())
            parts.append(row.timeText);
        parts.append(QString::number(batch.extractedCount.value_or(0)) + QLatin1Char(' ') + tr("records"));
        row.subtitle = parts.join(QStringLiteral(" · "));
    }
    // A message made of whitespace counts as none.
    row.failedNote = batch.status == KnowledgeImportBatchStatus::failed && batch.errorMessage
        && !batch.errorMessage->trimmed().isEmpty();
    return row;
}

QList<KnowledgeImportRecentRow> KnowledgeImportRecentRows::rowsOf(const QList<KnowledgeImportBatch> &batches,
                                                                  const QLocale &locale)
{
    QList<KnowledgeImportRecentRow> rows;
    // first() requires a count within the list, hence the minimum. Nothing is sorted here: the
    // batches must arrive newest first for the rows to be the newest.
    for (const auto &batch : batches.first(std::min<qsizetype>(kShown, batches.size())))
        rows.append(rowOf(batch, locale));
    return rows;
}

RowList<KnowledgeImportRecentRow> *KnowledgeImportRecentRows::newModel(QObject *parent)
{
    using Row = KnowledgeImportRecentRow;
    // The strings are the role names QML delegates bind to, so renaming one breaks its bindings
    // without a compile error. The parent owns the model.
    return new RowList<Row>({rowRole("batchId", &Row::batchId), rowRole("status", &Row::status),
                             rowRole("sourceLabel", &Row::sourceLabel), rowRole("statusText", &Row::statusText),
                             rowRole("timeText", &Row::timeText), rowRole("subtitle", &Row::subtitle),
                             rowRole("failedNote", &Row::failedNote)},
                            parent);
}

QList<QUrl> KnowledgeImportStart::urlsFromDialog(const QVariant &files)
{
    // A variant that converts directly is taken whole; otherwise it is read as a list of variants,
    // and one that is no list gives no URLs.
    if (files.canConvert<QList<QUrl>>())
        return files.value<QList<QUrl>>();
    QList<QUrl> urls;
    for (const QVariant &file : files.toList())
        urls.append(file.toUrl());
    return urls;
}

QCoro::Task<> KnowledgeImportStart::start(KnowledgeImportViewModel *imports,
                                          QPointer<NotificationManager> notifications, QList<PickedFile> picked)
{
    // The files are moved into the closure because it runs on another thread, possibly after the
    // caller's own data is gone.
    return _start(imports, std::move(notifications), [picked = std::move(picked)] { return read(picked); });
}

QCoro::Task<> KnowledgeImportStart::start(KnowledgeImportViewModel *imports,
                                          QPointer<NotificationManager> notifications, QList<QUrl> urls)
{
    // Measuring sits inside the closure too, since asking a network folder for file sizes can
    // block as reading does.
    return _start(imports, std::move(notifications),
                  [urls = std::move(urls)] { return read(pickedFromUrls(urls)); });
}

QCoro::Task<> KnowledgeImportStart::_start(KnowledgeImportViewModel *imports,
                                           QPointer<NotificationManager> notifications, std::function<Choice()> check)
{
    // The toasts keep the language the import started in.
    const QString started = startedMessage();
    const QString failed = failedMessage();
    // The view model can be destroyed during either wait below, so after the first one it is
    // reached through this pointer and not through the raw argument.
    QPointer<KnowledgeImportViewModel> alive = imports;
    // 8 MB from a slow disk or a network folder takes seconds: the window keeps drawing meanwhile.
    auto checking = onWorker<Choice>(nullptr, std::move(check));
    const Choice choice = co_await std::move(checking);
    // Checked before the refusal, so a screen that has gone away gets no toast about its files.
    if (!alive)
        co_return;
    if (choice.refusal) {
        if (notifications)
            notifications->showErrorToast(*choice.refusal);
        co_return;
    }
    // The import goes ahead even if the notification manager is gone; just the toasts are lost.
    auto importing = alive->importFiles(choice.files);
    const Result<KnowledgeImportBatch> result = co_await std::move(importing);
    if (!alive || !notifications)
        co_return;
    // A cancelled import matches neither branch and ends silently, as the user asked for it.
    // Success here means the batch was accepted; the message speaks of extraction starting, not
    // finishing.
    if (result.isOk())
        notifications->showInfoToast(started);
    else if (!result.errorAs<KnowledgeImportCancelledException>())
        notifications->showErrorToast(failed);
}
