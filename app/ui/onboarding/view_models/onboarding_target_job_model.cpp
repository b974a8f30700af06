/*
 * Connects the target job page to the onboarding flow: it exposes the flow's state as properties
 * and list rows, and forwards the user's edits to it. Pasted, picked and dropped screenshots are
 * each read asynchronously and end in the flow's attachJdImage. Nothing is stored here on the way
 * back: the flow's changed signal runs refresh, which rebuilds both lists and then emits this
 * model's own changed. The page or the flow can go away while a read is suspended, so the
 * coroutines keep a QPointer to the model and test it, then the flow, after waiting.
 */
#include "ui/onboarding/view_models/onboarding_target_job_model.h"

#include "ui/core/notifications/notification_manager.h"
#include "ui/jd_analysis/services/jd_image_intake.h"
#include "utils/detach.h"
#include "utils/unicode_text.h"

#include <QFile>
#include <QGuiApplication>

// The parameters are taken by value because the coroutine outlives the call: references to the
// caller's list or callback could dangle after the first suspension.
QCoro::Task<std::optional<QString>> attachDroppedJdImages(QList<QFileInfo> items,
                                                          std::function<void(QByteArray bytes, QString contentType)> onImage)
{
    std::optional<QString> error;
    for (const QFileInfo &item : items) {
        const QString name = item.fileName();
        // The last dot counts: in "Shot.final.PNG" it is at 10, so mid(11) gives "PNG", lowered to
        // "png". A name without a dot is compared whole.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = (dot < 0 ? name : name.mid(dot + 1)).toLower();
        if (item.isDir() || !PlatformJdImagePicker::kExtensions.contains(extension)) {
            // Only the first error is kept, whichever kind it is, and the loop goes on, so one bad
            // file does not stop the others from being attached.
            if (!error)
                error = OnboardingTargetJobModel::tr("Only PNG or JPG screenshots are supported");
            continue;
        }
        // A file too large to read is unreadable: the empty bytes fail to decode.
        QByteArray bytes;
        QFile file(item.absoluteFilePath());
        // The size is tested before the file is opened, so an oversized one is never loaded into
        // memory. A failed open also leaves the bytes empty.
        if (item.size() <= kJdImageMaxInputBytes && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // Awaited inside the loop, so one file is finished before the next starts and onImage sees
        // the pictures in drop order.
        const Result<JdPickedImage> image = co_await normalizeJdImage(bytes, name);
        if (image.isError()) {
            // JdImageReadException is the expected failure and stays out of the log; other errors
            // are logged, but the user gets the same text for both.
            if (!image.errorAs<JdImageReadException>())
                qCWarning(lcOnboarding).noquote() << "Onboarding JD image drop failed:" << image.error().toString();
            if (!error)
                error = OnboardingTargetJobModel::tr("This image could not be read. Try another screenshot.");
            continue;
        }
        onImage(image.value().bytes, image.value().contentType);
    }
    co_return error;
}

OnboardingTargetJobModel::OnboardingTargetJobModel(OnboardingFlowViewModel *flow, Services services, QObject *parent)
    : QObject(parent), m_flow(flow), m_services(std::move(services)),
      m_presets(new RowList<OnboardingJdPresetRow>({rowRole("presetId", &OnboardingJdPresetRow::presetId),
                                                    rowRole("label", &OnboardingJdPresetRow::label),
                                                    rowRole("selected", &OnboardingJdPresetRow::selected)},
                                                   this)),
      m_images(new RowList<OnboardingJdImageRow>(
          {rowRole("imageId", &OnboardingJdImageRow::imageId),
           {"source", [this](const OnboardingJdImageRow &row) { return QVariant(m_imageSources.value(row.imageId)); }},
           rowRole("uploading", &OnboardingJdImageRow::uploading), rowRole("failed", &OnboardingJdImageRow::failed)},
          this)),
      m_submit(new Command0<void>([this]() { return _submit(); }, this))
{
    // From here on the clipboard pointer is set, which pasteText and pasteImage rely on: they use
    // it without a check. The fallback reader belongs to this model, while a passed one stays the
    // caller's.
    if (!m_services.clipboard) {
        m_ownClipboard = std::make_unique<PlatformJdClipboardReader>(QGuiApplication::clipboard());
        m_services.clipboard = m_ownClipboard.get();
    }
    if (m_flow)
        connect(m_flow, &OnboardingFlowViewModel::changed, this, &OnboardingTargetJobModel::refresh);
    // The first fill runs even without a flow: the preset tiles then appear unselected and the
    // image list is empty.
    refresh();
}

// Defined here because the header forward-declares JdClipboardReader, and the unique_ptr needs the
// complete type to delete it.
OnboardingTargetJobModel::~OnboardingTargetJobModel() = default;

bool OnboardingTargetJobModel::flowGone() const
{
    return !m_flow;
}

void OnboardingTargetJobModel::refresh()
{
    // With no languageCode function, or any answer but "en", the tiles use preset.label; an
    // English preset without labelEn does too.
    const bool english = m_services.languageCode && m_services.languageCode() == QLatin1String("en");
    const std::optional<QString> selected = m_flow ? m_flow->selectedPresetId() : std::nullopt;
    QList<OnboardingJdPresetRow> presets;
    for (const OnboardingJdPreset &preset : onboardingJdPresets()) {
        const QString label = english && !preset.labelEn.isEmpty() ? preset.labelEn : preset.label;
        // An empty optional never equals an id, so no tile is selected when the flow has no
        // preset.
        presets.append({preset.id, label, selected == preset.id});
    }
    m_presets->setRows(presets);

    QList<OnboardingJdImageRow> images;
    QHash<QString, QUrl> sources;
    if (m_flow) {
        for (const OnboardingJdImage &image : m_flow->jdImages()) {
            // Each picture is encoded once, not on every keystroke in the box.
            QUrl source = m_imageSources.value(image.id);
            if (source.isEmpty())
                source = QUrl(QStringLiteral("data:%1;base64,").arg(image.contentType)
                              + QString::fromLatin1(image.bytes.toBase64()));
            sources.insert(image.id, source);
            images.append({image.id, image.uploading, image.failed});
        }
    }
    // Rows that stay keep their pictures while the list changes; gone ones are dropped after.
    m_imageSources.insert(sources);
    // The source role looks pictures up by id in m_imageSources, so new ids have to be in the map
    // before the rows that refer to them are set.
    m_images->setRows(images);
    m_imageSources = sources;
    emit changed();
}

QString OnboardingTargetJobModel::resumeFileName() const
{
    return m_flow ? m_flow->resumeFileNameText() : QString();
}

// The order of the tests sets the priority: an import error hides everything else, and a running
// import hides the analysis status.
OnboardingTargetJobModel::ResumeStatus OnboardingTargetJobModel::resumeStatus() const
{
    if (!m_flow)
        return ResumeQuiet;
    if (m_flow->importError())
        return ResumeImportFailed;
    const std::optional<OnboardingProgress> &progress = m_flow->progress();
    // A request id without a resume id means the import was asked for but has not produced a
    // resume yet.
    if (progress && progress->resumeImportRequestId && !progress->resumeId)
        return ResumeImporting;
    switch (m_flow->resumeAnalysisStatus()) {
    case OnboardingTaskStatus::running:
        return ResumeAnalysing;
    case OnboardingTaskStatus::succeeded:
        return ResumeAnalysed;
    case OnboardingTaskStatus::failed:
        return ResumeAnalysisFailed;
    case OnboardingTaskStatus::idle:
        break;
    }
    return ResumeQuiet;
}

QString OnboardingTargetJobModel::jdDraft() const
{
    return m_flow ? m_flow->jdDraft() : QString();
}

QString OnboardingTargetJobModel::jdError() const
{
    return m_flow ? m_flow->jdError().value_or(QString()) : QString();
}

bool OnboardingTargetJobModel::canSubmit() const
{
    return m_flow && m_flow->canSubmitJd();
}

int OnboardingTargetJobModel::imageCount() const
{
    return m_flow ? int(m_flow->jdImages().size()) : 0;
}

void OnboardingTargetJobModel::selectPreset(const QString &presetId)
{
    if (!m_flow)
        return;
    // An id that matches no preset is ignored and the current selection stays.
    if (const std::optional<OnboardingJdPreset> preset = onboardingJdPresetById(presetId))
        m_flow->selectPreset(*preset);
}

void OnboardingTargetJobModel::updateJdDraft(const QString &text)
{
    if (m_flow)
        m_flow->updateJdDraft(text);
}

void OnboardingTargetJobModel::removeImage(const QString &imageId)
{
    if (m_flow)
        m_flow->removeJdImage(imageId);
}

// The flow shows the outcome (its error line, the analysis step): the run is Ok.
QCoro::Task<Result<void>> OnboardingTargetJobModel::_submit()
{
    // The pointer is copied into the coroutine, and no member is read after the await.
    const QPointer<OnboardingFlowViewModel> flow = m_flow;
    if (flow)
        co_await flow->submitJd();
    co_return Result<void>::ok();
}

void OnboardingTargetJobModel::restartImport()
{
    if (m_flow)
        detach(m_flow->restartImport(), this, "onboarding restart import");
}

QString OnboardingTargetJobModel::pasteText()
{
    const QString text = m_services.clipboard->readText().value_or(QString());
    // Trimming only decides whether the text is blank; the text itself is returned with its
    // spaces. For blank text the image read starts in the background and reaches the page later
    // through the flow.
    if (!unicode_text::trimmed(text).isEmpty())
        return text;
    detach(pasteImage(), this, "onboarding JD paste");
    return QString();
}

QCoro::Task<> OnboardingTargetJobModel::pasteImage()
{
    QPointer<OnboardingTargetJobModel> self = this;
    const Result<std::optional<JdPickedImage>> image = co_await m_services.clipboard->readImage();
    // self is tested first because flowGone reads a member of the model.
    if (!self || flowGone())
        co_return;
    if (image.isError()) {
        if (!image.errorAs<JdImageReadException>())
            qCWarning(lcOnboarding).noquote() << "Onboarding JD paste failed:" << image.error().toString();
        showImageReadError();
        co_return;
    }
    // A clipboard without an image is not an error: nothing is attached and no message is shown.
    if (image.value())
        co_await m_flow->attachJdImage(image.value()->bytes, image.value()->contentType);
}

void OnboardingTargetJobModel::pickImage()
{
    // m_picking stays set from the request until the dialog's answer has been handled, so a second
    // click cannot open another dialog. At the image limit the request is dropped without setting
    // it.
    if (m_picking || imageCount() >= maxImages())
        return;
    m_picking = true;
    emit imagePickRequested();
}

void OnboardingTargetJobModel::pickCancelled()
{
    m_picking = false;
}

void OnboardingTargetJobModel::imagePicked(const QUrl &file)
{
    // A file that is not local ends the pick here; for a local one attachPickedImage clears the
    // flag after reading.
    if (!file.isLocalFile()) {
        m_picking = false;
        return;
    }
    detach(attachPickedImage(file.toLocalFile()), this, "onboarding JD pick");
}

QCoro::Task<> OnboardingTargetJobModel::attachPickedImage(QString path)
{
    m_picking = true;
    QPointer<OnboardingTargetJobModel> self = this;
    // The picker expects a function that asks for a path. The dialog has already answered, so this
    // one just returns that path and the picker does the reading.
    PlatformJdImagePicker picker([path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
    const Result<std::optional<JdPickedImage>> picked = co_await picker.pickFromFiles();
    if (!self)
        co_return;
    // Cleared before the error test and before the attach, so a failed read does not block the
    // next pick and a new one can start while this image is being attached.
    m_picking = false;
    if (picked.isError()) {
        if (!picked.errorAs<JdImageReadException>())
            qCWarning(lcOnboarding).noquote() << "Onboarding JD image picker failed:" << picked.error().toString();
        showImageReadError();
        co_return;
    }
    if (picked.value() && !flowGone())
        co_await m_flow->attachJdImage(picked.value()->bytes, picked.value()->contentType);
}

void OnboardingTargetJobModel::dropImages(const QList<QUrl> &files)
{
    QList<QFileInfo> items;
    for (const QUrl &url : files) {
        if (url.isLocalFile())
            items << QFileInfo(url.toLocalFile());
    }
    detach(attachDroppedImages(items), this, "onboarding JD drop");
}

QCoro::Task<> OnboardingTargetJobModel::attachDroppedImages(QList<QFileInfo> items)
{
    QPointer<OnboardingTargetJobModel> self = this;
    // Named, not a temporary of the co_await: GCC 12 destroys such temporaries twice.
    std::function<void(QByteArray, QString)> onImage = [self](QByteArray bytes, QString contentType) {
        // Runs once per readable file, possibly long after the drop, so both the model and the
        // flow are tested again each time.
        if (self && !self->flowGone())
            detach(self->m_flow->attachJdImage(bytes, contentType), self.data(), "onboarding JD drop attach");
    };
    const std::optional<QString> error = co_await attachDroppedJdImages(items, std::move(onImage));
    // A drop shows at most one message, however many of its files failed.
    if (self && error)
        showError(*error);
}

void OnboardingTargetJobModel::showImageReadError()
{
    showError(tr("This image could not be read. Try another screenshot."));
}

void OnboardingTargetJobModel::showError(const QString &message)
{
    // Without a notification manager the message is dropped silently.
    if (m_services.notifications)
        m_services.notifications->showErrorToast(message);
}
