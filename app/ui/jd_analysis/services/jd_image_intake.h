#pragma once

#include "utils/app_exception.h"
#include "utils/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QClipboard;
class QThreadPool;

// A screenshot ready for upload: PNG or JPEG bytes, the matching type and a name ending in
// ".png" or ".jpg".
struct JdPickedImage {
    QString name;
    QByteArray bytes;
    QString contentType;
    bool operator==(const JdPickedImage &) const = default;
};

enum class JdImagePickSource { gallery, files };

// The bytes are not an image this app decodes. Callers show their own text.
class JdImageReadException : public AppException {
public:
    QString toString() const override { return QStringLiteral("JdImageReadException"); }
    KESTROVA_EXCEPTION_SHARE(JdImageReadException)
};

// Past this size a picked file or clipboard image is not read at all.
inline constexpr qsizetype kJdImageMaxInputBytes = 64 * 1024 * 1024;

// The stem of the name with the extension; "jd-screenshot" for a blank name.
QString _canonicalName(const QString &name, const QString &extension);

// The worker's step, on any thread: decodes once (format from the content), keeps PNG and
// JPEG bytes as they are, and turns anything else upright (EXIF orientation applied) into a
// PNG. None when the bytes do not decode.
std::optional<JdPickedImage> _normalizeJdImage(const QByteArray &bytes, const QString &name);

// Runs _normalizeJdImage on the pool (the global one when none is given) and answers on the
// calling thread: Ok with the image, or Error(JdImageReadException). The UI thread only
// waits; nothing is decoded on it.
QCoro::Task<Result<JdPickedImage>> normalizeJdImage(QByteArray bytes, QString name, QThreadPool *pool = nullptr);

// Where screenshots come from. Ok without a value when the user cancels or picks nothing.
class JdImagePicker {
public:
    virtual ~JdImagePicker() = default;
    virtual QCoro::Task<Result<std::optional<JdPickedImage>>> pickFromFiles() = 0;
    virtual QCoro::Task<Result<std::optional<JdPickedImage>>> pickFromGallery() = 0;
};

class PlatformJdImagePicker : public JdImagePicker {
public:
    // The screen's file chooser for one PNG or JPEG file: its local path, or none when cancelled.
    using FileChooser = std::function<QCoro::Task<std::optional<QString>>()>;
    explicit PlatformJdImagePicker(FileChooser chooser, QThreadPool *pool = nullptr)
        : m_chooser(std::move(chooser)), m_pool(pool)
    {
    }

    // Reads the chosen file on the worker too; an empty file is nothing picked.
    QCoro::Task<Result<std::optional<JdPickedImage>>> pickFromFiles() override;
    // A desktop has no photo library: always nothing.
    QCoro::Task<Result<std::optional<JdPickedImage>>> pickFromGallery() override;

    static inline const QStringList kExtensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};

private:
    FileChooser m_chooser;
    QThreadPool *m_pool;
};

class JdClipboardReader {
public:
    virtual ~JdClipboardReader() = default;
    // Ok without a value when the clipboard holds no image.
    virtual QCoro::Task<Result<std::optional<JdPickedImage>>> readImage() = 0;
    virtual std::optional<QString> readText() = 0;
};

class PlatformJdClipboardReader : public JdClipboardReader {
public:
    explicit PlatformJdClipboardReader(QClipboard *clipboard, QThreadPool *pool = nullptr)
        : m_clipboard(clipboard), m_pool(pool)
    {
    }
    // Encoded bytes when the clipboard offers them (PNG, then JPEG), else its image encoded
    // on the worker; normalised with an empty name ("jd-screenshot").
    QCoro::Task<Result<std::optional<JdPickedImage>>> readImage() override;
    std::optional<QString> readText() override;

private:
    QClipboard *m_clipboard;
    QThreadPool *m_pool;
};
