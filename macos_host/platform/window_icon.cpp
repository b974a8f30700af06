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
        const QSize native = nativeSize();
        return native.isValid() ? native.scaled(size, Qt::KeepAspectRatio).boundedTo(native) : QSize();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QImageReader reader;
        open(reader);
        const QSize wanted = actualSize(size, mode, state);
        if (!wanted.isValid())
            return {};
        if (wanted != reader.size())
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
    return QIcon(new PngFileIconEngine(path));
}
