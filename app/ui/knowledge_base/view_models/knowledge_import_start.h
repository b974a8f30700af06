#pragma once

#include "domain/models/interview/knowledge_import.h"
#include "ui/core/models/row_list_model.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QCoroTask>

#include <functional>
#include <optional>

// The user-facing side of a knowledge import, shared by every screen that starts one: the
// file checks before anything is read or sent, the import button's label, and the rows of
// the recent-imports section.
class KnowledgeImportStart {
    Q_DECLARE_TR_FUNCTIONS(KnowledgeImportStart)
public:
    // One file as the picker gave it; bytes only when the picker loaded them.
    struct PickedFile {
        QString name;
        QString path;
        qint64 size = 0;
        std::optional<QByteArray> bytes;
    };
    // The chosen files ready to import, or the toast that refuses the whole choice.
    struct Choice {
        QList<KnowledgeImportFile> files;
        std::optional<QString> refusal;
    };

    static constexpr int kMaxFiles = KnowledgeImportViewModel::kMaxFiles;

    // "application/pdf" for a ".pdf" name in any case, else "text/markdown".
    static QString contentTypeFor(const QString &name);
    // The picker's local files with their reported sizes (0 for one that cannot be read).
    static QList<PickedFile> pickedFromUrls(const QList<QUrl> &urls);
    // The file dialog's choice, as QML hands it over (a list of URLs).
    static QList<QUrl> urlsFromDialog(const QVariant &files);
    // Checks, reads and imports the choice; a refusal or failure is a toast, a start too.
    // The checks and the reading run off the UI thread; nothing is done once imports is gone.
    static QCoro::Task<> start(KnowledgeImportViewModel *imports, QPointer<NotificationManager> notifications,
                               QList<PickedFile> picked);
    // The same for the picker's local files, measured off the UI thread too.
    static QCoro::Task<> start(KnowledgeImportViewModel *imports, QPointer<NotificationManager> notifications,
                               QList<QUrl> urls);
    // Checks count, kind and size in the picker's order (the first refusal refuses all),
    // reads each file, and checks the real length again. Blocks on the disk: any thread but
    // the UI's.
    static Choice read(const QList<PickedFile> &picked);
    static QString actionLabel(KnowledgeImportViewModel::UploadStage stage, double progress);

    static QString tooManyFilesMessage() { return tr("Choose up to 5 files at a time"); }
    static QString unsupportedMessage() { return tr("Choose PDF or Markdown files"); }
    static QString sizeMessage()
    {
        return tr("PDF files must be 8 MB or smaller; Markdown files must be 512 KB or smaller");
    }
    static QString failedMessage() { return tr("File import failed. Try again."); }
    static QString startedMessage() { return tr("Background extraction started. You can work on something else."); }
    static QString noCandidatesMessage() { return tr("No knowledge candidates to save"); }
    static QString loadFailedMessage() { return tr("Failed to load"); }

private:
    static QCoro::Task<> _start(KnowledgeImportViewModel *imports, QPointer<NotificationManager> notifications,
                                std::function<Choice()> check);
};

// One row of the recent-imports section.
struct KnowledgeImportRecentRow {
    qint64 batchId = 0;
    QString status; // queued, running, succeeded or failed
    QString sourceLabel;
    QString statusText;
    QString timeText;
    QString subtitle;   // a succeeded batch's line: badge text, time, count
    bool failedNote = false; // a failed batch that carries a message of its own
    bool operator==(const KnowledgeImportRecentRow &) const = default;
};

class KnowledgeImportRecentRows {
    Q_DECLARE_TR_FUNCTIONS(KnowledgeImportRecentRows)
public:
    static constexpr int kShown = 3;
    // The first file's name, " +" and how many more; "PDF" without files.
    static QString sourceLabel(const KnowledgeImportBatch &batch);
    static QString statusText(KnowledgeImportBatchStatus status);
    // The numeric date and the hour and minute of the locale; empty without a time.
    static QString timeText(const std::optional<QDateTime> &createdAt, const QLocale &locale);
    static KnowledgeImportRecentRow rowOf(const KnowledgeImportBatch &batch, const QLocale &locale);
    // The newest three of the batches given, newest first.
    static QList<KnowledgeImportRecentRow> rowsOf(const QList<KnowledgeImportBatch> &batches, const QLocale &locale);
    static RowList<KnowledgeImportRecentRow> *newModel(QObject *parent);
};
