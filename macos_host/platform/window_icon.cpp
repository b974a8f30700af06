/*
 * Supplies a QIcon whose engine holds just a path and decodes the PNG anew for each pixmap asked
 * of it. actualSize() and pixmap() share fitted(), so the size announced is the size asked of the
 * reader. When the file gives no valid size, the icon counts as null, lists no sizes and paints
 * nothing.
 */
#include "window_icon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace {

class PngFileIconEngine final : public QIconEngine {
public:
    explicit PngFileIconEngine(QString path) : m_path(std::move(path)) {}

    QIconEngine *clone() const override { return new PngFileIconEngine(m_path); }
    QString key() const override { return QStringLiteral("PngFileIconEngine"); }
    bool isNull() override { return !nativeSize().isValid(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        const QSize size = nativeSize();
        return size.isValid() ? QList<QSize>{size} : QList<QSize>{};
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return fitted(nativeSize(), size);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QImageReader reader;
        open(reader);
        const QSize native = reader.size();
        const QSize wanted = fitted(native, size);
        if (!wanted.isValid())
            return {};
        // The reader scales as part of reading, so the image arrives at the wanted size.
        if (wanted != native)
            reader.setScaledSize(wanted);
        return QPixmap::fromImage(reader.read());
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap shown = pixmap(rect.size(), mode, state);
        if (!shown.isNull())
            painter->drawPixmap(rect, shown);
    }

private:
    // The format is named: left to find out, Qt would ask every image plugin for it.
    void open(QImageReader &reader) const
    {
        reader.setFileName(m_path);
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
    // No larger than the file's own size.
    static QSize fitted(const QSize &native, const QSize &size)
    {
        // For a 256 by 256 file, a request for 64 by 32 gives 32 by 32, and one for 512 by 512
        // gives 256 by 256. An invalid size goes through as invalid, which pixmap() checks.
        return native.isValid() ? native.scaled(size, Qt::KeepAspectRatio).boundedTo(native) : QSize();
    }
    // From the file's header only.
    QSize nativeSize() const
    {
        QImageReader reader;
        open(reader);
        return reader.size();
    }

    QString m_path;
};

} // namespace

QIcon windowIconFromFile(const QString &path)
{
    // QIcon takes ownership of the engine and deletes it with its last copy.
    return QIcon(new PngFileIconEngine(path));
}
