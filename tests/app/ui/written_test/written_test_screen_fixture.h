/*
 * Supplies what the written-test screen tests run on: a scripted service, a drawn question image,
 * and a window that shows one QML file in a chosen language. The repository answers balance
 * requests and questions from plain public fields that a test sets beforehand. The image comes as
 * a data URL, the form the session is given. A scene is constructed first, which sets language and
 * size, and then loaded; after that its helpers find items by name, read their text, click them
 * and save pictures.
 */
#pragma once

#include "../../resume_only_interview_repository.h"
#include "silent_computer.h"
#include "../sign_in_test_support.h"
#include "fake_clock.h"
#include "kestrova_qml_module.h"
#include "l10n/app_translator.h"
#include "quick_item_search.h"
#include "screen_checks.h"

#include "ui/written_test/view_models/pc_pairing_sheets.h"
#include "ui/written_test/view_models/written_test_screen_model.h"

#include <QBuffer>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <deque>

// The service's side of the written test for screens: a balance and one scripted answer per
// question, streamed a message at a time.
class ScriptedWrittenTestRepository : public UnusedInterviewRepository {
public:
    // Balances to hand out one per request, ahead of the fixed one. With 200 and 150 queued, the
    // first request gives 200, the second 150, and later ones stay at 150 because the last value
    // taken is kept in balance.
    std::deque<qint64> balances;
    qint64 balance = 1000;
    // Messages are sent in list order: first the reasoning, then the answer text with a code
    // block.
    QList<StreamMessage> answer{StreamMessage{.process = QStringLiteral("Read the question as a two-pointer problem.")},
                                StreamMessage{.content = QStringLiteral("**Answer**: sort the array, then move two "
                                                                        "pointers inward.\n\n```python\ndef solve(a):\n"
                                                                        "    a.sort()\n    return a\n```")}};
    bool holdAnswers = false;
    int requests = 0;

    QCoro::Task<Result<qint64>> getUserBalance() override
    {
        if (!balances.empty()) {
            balance = balances.front();
            balances.pop_front();
        }
        co_return Result<qint64>::ok(balance);
    }
    StreamResponse<StreamMessage> getAnswerToWrittenTestQuestion(WrittenTestRequest) override
    {
        ++requests;
        // The script and the flag are copied when the question is asked, so changing answer or
        // holdAnswers later affects the next question only.
        const QList<StreamMessage> script = holdAnswers ? QList<StreamMessage>{} : answer;
        const bool hold = holdAnswers;
        const StreamController<StreamMessage> controller(
            [script, hold](const StreamController<StreamMessage> &sink) {
                for (const auto &message : script)
                    sink.add(message);
                // A held stream gets neither a message nor an end, so the question stays pending
                // for as long as the test needs.
                if (!hold)
                    sink.close();
            },
            {});
        return {controller.stream(), []() -> QCoro::Task<> { co_return; }};
    }
};


// A question screenshot: a code listing on a page.
inline QString questionPng()
{
    QImage image(960, 540, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 247));
    QPainter p(&image);
    p.setPen(QColor(30, 30, 30));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(24);
    p.setFont(font);
    const QStringList lines{QStringLiteral("Problem 3. Two Sum Closest"),
                            QStringLiteral(""),
                            QStringLiteral("Given an integer array nums and a target,"),
                            QStringLiteral("return the sum of two numbers closest to target."),
                            QStringLiteral(""),
                            QStringLiteral("Example: nums = [-1, 2, 1, -4], target = 1"),
                            QStringLiteral("Output: 2")};
    // Baselines run from 72 to 312 in steps of 40, so the seven lines fit the 540 pixel page.
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(48, 72 + i * 40, lines.at(i));
    // Painting must be finished before the image is saved; the painter would otherwise stay active
    // on it until the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 contains no comma, so callers can cut at the first one to get the bare image data.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// A QML file of the module in a window, in one language.
struct WrittenTestScene {
    // Destroyed in reverse order: the loaded page goes first, then the window and the translator,
    // and last the engine they depend on.
    QQmlEngine engine;
    AppTranslator translator{&engine};
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    WrittenTestScene(QSize size, const QString &language)
    {
        translator.apply(AppLocale(language));
        window.resize(size);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    QObject *load(const QString &file, const QVariantMap &properties)
    {
        // A qrc address is loaded synchronously, so the component is either ready or in error by
        // the next line, with no loading state to wait for.
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/written_test/widgets/") + file));
        if (!component.isReady()) {
            qWarning() << component.errors();
            return nullptr;
        }
        QVariantMap all = properties;
        // Passed as an initial property, so the page already has its visual parent while it is
        // being created.
        all.insert(QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem()));
        root.reset(component.createWithInitialProperties(all, engine.rootContext()));
        if (!root) {
            qWarning() << component.errors();
            return nullptr;
        }
        // A root that is not an item, such as a popup, is left unsized. The size is set once, so a
        // later window resize does not reach the page.
        if (auto *item = qobject_cast<QQuickItem *>(root.get())) {
            item->setSize(window.size());
            item->forceActiveFocus();
        }
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        return root.get();
    }
    QQuickItem *item(const QString &name) const { return testsupport::findItem(window.contentItem(), name); }
    // Popups live in the window's overlay, under the content item's parent.
    QQuickItem *anywhere(const QString &name) const
    {
        // Starting one level up covers both the page and its popups; the content item itself is
        // the fallback when it has no parent.
        return testsupport::findItem(window.contentItem()->parentItem() ? window.contentItem()->parentItem()
                                                                        : window.contentItem(),
                                     name);
    }
    QString text(const QString &name) const
    {
        QQuickItem *found = anywhere(name);
        // A missing item and an item without text both give an empty string, so compare against
        // text that is not empty.
        return found ? found->property("text").toString() : QString();
    }
    void click(QQuickItem *item)
    {
        // On failure this returns from click() only. The test is marked as failed, but the caller
        // carries on with its next line.
        QVERIFY(item);
        // The centre is taken in the item's own coordinates and mapped to the window: an unscaled
        // 40 by 20 item at (10, 10) is clicked at (30, 20).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
    void shot(const QString &name)
    {
        // Leaves time for pending changes to be drawn before the window is grabbed.
        QTest::qWait(60);
        QVERIFY(testsupport::savePicture(window.grabWindow(), QStringLiteral("written_test_pictures"), name));
    }
};
