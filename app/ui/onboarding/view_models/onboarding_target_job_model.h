#pragma once

#include "ui/core/models/row_list_model.h"
#include "ui/core/platform/platform_actions.h"
#include "ui/onboarding/view_models/onboarding_flow_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class JdClipboardReader;
class NotificationManager;

// Dropped JD screenshots, in drop order: PNG and JPEG files are read, normalised and handed
// to onImage (not awaited); folders, other formats and unreadable files are skipped. The
// first error text, or nothing.
QCoro::Task<std::optional<QString>> attachDroppedJdImages(QList<QFileInfo> items,
                                                          std::function<void(QByteArray bytes, QString contentType)> onImage);

// One preset tile of the target job page.
struct OnboardingJdPresetRow {
    QString presetId;
    QString label;
    bool selected = false;
    bool operator==(const OnboardingJdPresetRow &) const = default;
};

// One attached screenshot; its picture is read by id from the model (built once per image).
struct OnboardingJdImageRow {
    QString imageId;
    bool uploading = false;
    bool failed = false;
    bool operator==(const OnboardingJdImageRow &) const = default;
};

// The target job page over the flow view model, which it never owns and which keeps the
// draft, the preset and the screenshots: made for each showing of the page. It adds the
// page's own state (a pick in progress), the clipboard paste, the file pick and drop, and
// the tiles and thumbnails as list models.
class OnboardingTargetJobModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding screen")
public:
    // What the resume pill says after the file name.
    enum ResumeStatus { ResumeQuiet, ResumeImportFailed, ResumeImporting, ResumeAnalysing, ResumeAnalysed, ResumeAnalysisFailed };
    Q_ENUM(ResumeStatus)

private:
    Q_PROPERTY(QString resumeFileName READ resumeFileName NOTIFY changed FINAL)
    Q_PROPERTY(ResumeStatus resumeStatus READ resumeStatus NOTIFY changed FINAL)
    Q_PROPERTY(QString jdDraft READ jdDraft NOTIFY changed FINAL)
    Q_PROPERTY(QString jdError READ jdError NOTIFY changed FINAL)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed FINAL)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY changed FINAL)
    Q_PROPERTY(int maxImages READ maxImages CONSTANT FINAL)
    // Where the screenshot picker opens.
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder CONSTANT FINAL)
    // Roles presetId, label, selected; in preset order.
    Q_PROPERTY(RowListModel *presets READ presets CONSTANT FINAL)
    // Roles imageId, source (the picture as a data address), uploading, failed.
    Q_PROPERTY(RowListModel *images READ images CONSTANT FINAL)
    // Sends the draft and the screenshots for the job analysis.
    Q_PROPERTY(CommandBase *submit READ submitCommand CONSTANT FINAL)

public:
    struct Services {
        JdClipboardReader *clipboard = nullptr;        // default: the system clipboard
        NotificationManager *notifications = nullptr;  // snack bars
        // "zh" or "en", default "zh": the tiles' labels; the language cannot change while the
        // onboarding shows.
        std::function<QString()> languageCode;
    };

    OnboardingTargetJobModel(OnboardingFlowViewModel *flow, Services services, QObject *parent = nullptr);
    ~OnboardingTargetJobModel() override;

    QString resumeFileName() const;
    ResumeStatus resumeStatus() const;
    QString jdDraft() const;
    QString jdError() const;
    bool canSubmit() const;
    int imageCount() const;
    int maxImages() const { return OnboardingFlowViewModel::kMaxJdImages; }
    static QUrl pickerFolder() { return filePickerFolder(); }
    RowListModel *presets() const { return m_presets; }
    RowListModel *images() const { return m_images; }
    bool picking() const { return m_picking; }
    Command0<void> *submitCommand() const { return m_submit; }

    Q_INVOKABLE void selectPreset(const QString &presetId);
    Q_INVOKABLE void updateJdDraft(const QString &text);
    Q_INVOKABLE void removeImage(const QString &imageId);
    Q_INVOKABLE void restartImport();
    // A paste: clipboard text that is not blank comes back for the box to insert; otherwise
    // a clipboard image, if there is one, is attached and the answer is empty.
    Q_INVOKABLE QString pasteText();
    // The upload link and the add tile: asks the screen for a file once at a time; the
    // dialog answers with imagePicked or pickCancelled.
    Q_INVOKABLE void pickImage();
    Q_INVOKABLE void imagePicked(const QUrl &file);
    Q_INVOKABLE void pickCancelled();
    Q_INVOKABLE void dropImages(const QList<QUrl> &files);

    // The operations behind the invokables, for tests to await.
    QCoro::Task<> pasteImage();
    QCoro::Task<> attachPickedImage(QString path);
    QCoro::Task<> attachDroppedImages(QList<QFileInfo> items);

signals:
    void changed();
    void imagePickRequested();

private:
    QCoro::Task<Result<void>> _submit();
    void refresh();
    void showImageReadError();
    void showError(const QString &message);
    bool flowGone() const;

    QPointer<OnboardingFlowViewModel> m_flow;
    Services m_services;
    std::unique_ptr<JdClipboardReader> m_ownClipboard;
    RowList<OnboardingJdPresetRow> *m_presets;
    RowList<OnboardingJdImageRow> *m_images;
    QHash<QString, QUrl> m_imageSources;
    bool m_picking = false;
    Command0<void> *m_submit;
};
