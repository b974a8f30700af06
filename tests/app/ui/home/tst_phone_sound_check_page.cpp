/*
 * Drives PhoneSoundCheckPage.qml on a fake microphone, so each test decides whether the recorder
 * opens and which samples it delivers. A test sets up the fake, calls Page::open(), feeds samples
 * through the recorder and then reads the page's items by name. The way out is observed through
 * the page's finished(int) signal and the list of calls the fake recorder keeps. Anything that
 * changes how the microphone opens has to be set before open(), and samples can be fed only once
 * the probe is running.
 */
#include "fake_microphone_recorder.h"
#include "quick_item_search.h"

#include "kestrova_qml_module.h"
#include "ui/home/view_models/home_interview_start_flow.h"
#include "ui/home/view_models/phone_sound_check.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>

using Step = FakeMicrophoneRecorder::Step;

using testsupport::findItem;
using testsupport::shows;

namespace {

// The page over a check on fake recorders, opened in a window.
struct Page {
    // The order of these members matters, as they are destroyed in reverse: the page goes before
    // the window and engine it lives in, then the check it points to, and last the microphone
    // whose factory the check was given.
    FakeMicrophone mic;
    // Null until open(), because forStart is an argument of the constructor.
    std::unique_ptr<PhoneSoundCheck> check;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    // Returns false when the page does not load, the window is not exposed or the page does not
    // finish opening. It reports by value because QVERIFY returns nothing and so cannot be used in
    // a bool function; callers check the result themselves.
    bool open(bool forStart)
    {
        check = std::make_unique<PhoneSoundCheck>(mic.factory(), forStart);
        window.resize(420, 820);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/home/widgets/next_interview/PhoneSoundCheckPage.qml")));
        // Initial properties are set before the page's bindings are first evaluated, so these
        // already find the check and the parent in place.
        root.reset(component.createWithInitialProperties(
            {{QStringLiteral("check"), QVariant::fromValue(check.get())},
             {QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())}}));
        if (!root) {
            qWarning() << component.errors();
            return false;
        }
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        QMetaObject::invokeMethod(root.get(), "open");
        return QTest::qWaitFor([this] { return root->property("opened").toBool(); });
    }
    // The search starts at the page's contentItem, since the root is held as a plain QObject.
    // text() and label() use the result unchecked, so their names must exist on the page.
    QQuickItem *item(const char *name) const
    {
        return findItem(root->property("contentItem").value<QQuickItem *>(), QLatin1String(name));
    }
    // A property the item lacks reads as an empty string, not as an error, so a control that
    // carries its words in "label" has to be read with label().
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    // The label a control shows and announces.
    QString label(const char *name) const { return item(name)->property("label").toString(); }
    // Peaks at 6000 of 32768, about 18% of full scale, which is enough to count as heard. The
    // tests look at the page straight after this call without waiting, so they rely on the samples
    // being handled before feed() returns.
    void speak() { mic.last().feed(pcm16({6000, -6000, 6000, -6000})); }
};

} // namespace

class TstPhoneSoundCheckPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::requireKestrovaQmlModule(); }

    void buttonsFollowTheOpener_data()
    {
        QTest::addColumn<bool>("forStart");
        QTest::newRow("opened by a start") << true;
        QTest::newRow("opened from the settings") << false;
    }
    // The opener swaps two sets of controls: a start brings the start, the skip and the note, the
    // settings bring only the done button. The meter is the same for both.
    void buttonsFollowTheOpener()
    {
        QFETCH(bool, forStart);
        Page page;
        QVERIFY(page.open(forStart));
        QCOMPARE(shows(page.item("phoneSoundCheckStart")), forStart);
        QCOMPARE(shows(page.item("phoneSoundCheckSkip")), forStart);
        QCOMPARE(shows(page.item("phoneSoundCheckNote")), forStart);
        QCOMPARE(shows(page.item("phoneSoundCheckDone")), !forStart);
        QVERIFY(shows(page.item("phoneMeter")));
        QCOMPARE(page.item("phoneMeter")->property("bars").toInt(), 28);
        QCOMPARE(page.item("phoneMeter")->height(), 56.0);
        QVERIFY(page.item("phoneMeter")->property("centred").toBool());
        if (forStart)
            QCOMPARE(page.item("phoneSoundCheckStart")->height(), 52.0);
        // The page covers the window.
        QCOMPARE(page.root->property("width").toDouble(), 420.0);
        // 420 by 820 is the size Page::open() gives the window, so the numbers must change
        // together.
        QCOMPARE(page.root->property("height").toDouble(), 820.0);
    }

    // The start waits for sound; quiet sound is not enough.
    void startWaitsForSound()
    {
        Page page;
        QVERIFY(page.open(true));
        QTRY_VERIFY(page.check->probe()->running());
        QQuickItem *start = page.item("phoneSoundCheckStart");
        QVERIFY(!start->isEnabled());
        QVERIFY(shows(page.item("sourceWaiting")));
        // A peak of 100 is about 0.3% of full scale and must leave the start disabled. The quiet
        // samples come before speak(), so that the change seen afterwards can only be due to the
        // louder ones.
        page.mic.last().feed(pcm16({100, -100}));
        QVERIFY(!start->isEnabled());
        page.speak();
        QVERIFY(start->isEnabled());
        QVERIFY(shows(page.item("sourceHeard")));
        QVERIFY(!shows(page.item("sourceWaiting")));
        QVERIFY(!shows(page.item("microphoneRefused")));
    }

    // A refused microphone says so; the meter stays flat and the start disabled, skipping
    // still works.
    void refusedMicrophone()
    {
        Page page;
        // Has to be set before open(), since the recorder may be opened as soon as the page is.
        // The probe does not get to run here, so the test waits for the message instead.
        page.mic.openStep = Step::fail;
        QVERIFY(page.open(true));
        QTRY_VERIFY(shows(page.item("microphoneRefused")));
        QCOMPARE(page.text("microphoneRefused"),
                 QStringLiteral("The microphone did not open. Please allow Kestrova to use the microphone in the system settings."));
        QVERIFY(!page.item("phoneSoundCheckStart")->isEnabled());
        QCOMPARE(page.item("phoneMeter")->property("level").toDouble(), 0.0);
        // The signal is named as a string because it belongs to a QML type and has no C++ member
        // to point to.
        QSignalSpy finished(page.root.get(), SIGNAL(finished(int)));
        QMetaObject::invokeMethod(page.item("phoneSoundCheckSkip"), "clicked");
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(SoundCheckOutcome::skipped));
    }

    void leaving_data()
    {
        QTest::addColumn<bool>("forStart");
        QTest::addColumn<QString>("control"); // "escape": the key
        QTest::addColumn<int>("outcome");
        QTest::newRow("start") << true << "phoneSoundCheckStart" << int(SoundCheckOutcome::start);
        QTest::newRow("skip") << true << "phoneSoundCheckSkip" << int(SoundCheckOutcome::skipped);
        // Done reports the same outcome as the skip, while the close button and Escape report
        // dismissed for either opener.
        QTest::newRow("done") << false << "phoneSoundCheckDone" << int(SoundCheckOutcome::skipped);
        QTest::newRow("close") << true << "phoneSoundCheckClose" << int(SoundCheckOutcome::dismissed);
        QTest::newRow("close from the settings") << false << "phoneSoundCheckClose" << int(SoundCheckOutcome::dismissed);
        QTest::newRow("escape") << true << "escape" << int(SoundCheckOutcome::dismissed);
    }
    // Each way out stops the microphone, closes the page and reports once.
    void leaving()
    {
        QFETCH(bool, forStart);
        QFETCH(QString, control);
        QFETCH(int, outcome);
        Page page;
        QVERIFY(page.open(forStart));
        // Leaving earlier could miss the "start" call that the list below expects.
        QTRY_VERIFY(page.check->probe()->running());
        // Only the start row depends on this, as its button must be enabled before it can be used;
        // the other rows must give their outcome after sound as well.
        page.speak();
        QSignalSpy finished(page.root.get(), SIGNAL(finished(int)));
        if (control == QLatin1String("escape")) {
            QTest::keyClick(&page.window, Qt::Key_Escape);
        } else {
            QQuickItem *button = page.item(control.toLatin1().constData());
            // Checked by hand because invoking "clicked" would run the handlers of a hidden or
            // disabled button too.
            QVERIFY(shows(button) && button->isEnabled());
            QMetaObject::invokeMethod(button, "clicked");
        }
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), outcome);
        QVERIFY(!page.root->property("visible").toBool());
        // The whole list is compared, so a missing close, a second stop or a different order
        // fails.
        QCOMPARE(page.mic.last().calls, (QStringList{"open", "start", "stop", "close"}));
        QVERIFY(!page.check->probe()->running());
    }

    void readsInBothLanguages_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("refused");
        QTest::newRow("English") << false << "Try the sound first"
                                 << "Start interview"
                                 << "Skip the check"
                                 << "This will not show again in automatic mode; to test again, tap Check sound under Adjust."
                                 << "The microphone did not open. Please allow Kestrova to use the microphone in the system settings.";
        // The Chinese texts are written as escapes, so they do not depend on the encoding the
        // source is read in.
        QTest::newRow("Chinese")
            << true << QString::fromUtf16(u"\u5148\u8bd5\u4e00\u4e0b\u58f0\u97f3")
            << QString::fromUtf16(u"\u5f00\u59cb\u9762\u8bd5") << QString::fromUtf16(u"\u8df3\u8fc7\u68c0\u6d4b")
            << QString::fromUtf16(u"\u4ee5\u540e\u7528\u81ea\u52a8\u6a21\u5f0f\u4e0d\u518d\u51fa\u73b0\uff1b\u60f3\u518d\u6d4b"
                                  u"\uff0c\u5728\u300c\u8c03\u6574\u300d\u91cc\u70b9\u68c0\u67e5\u58f0\u97f3\u3002")
            << QString::fromUtf16(u"\u9ea6\u514b\u98ce\u6ca1\u6253\u5f00\u3002\u8bf7\u5728\u7cfb\u7edf\u8bbe\u7f6e\u91cc"
                                  u"\u5141\u8bb8Kestrova\u4f7f\u7528\u9ea6\u514b\u98ce\u3002");
    }
    void readsInBothLanguages()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, title);
        QFETCH(QString, start);
        QFETCH(QString, skip);
        QFETCH(QString, note);
        QFETCH(QString, refused);
        QTranslator translator;
        if (chinese) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            // Installed before the page is created, so its texts are translated when they are
            // first evaluated.
            QCoreApplication::installTranslator(&translator);
        }
        Page page;
        // The refusal is provoked so that its message is on the page to be read with the others.
        page.mic.openStep = Step::fail;
        const bool opened = page.open(true);
        QTRY_VERIFY(page.check->probe()->failed());
        const QStringList shown{page.text("phoneSoundCheckTitle"), page.label("phoneSoundCheckStart"),
                                page.label("phoneSoundCheckSkip"), page.text("phoneSoundCheckNote"),
                                page.text("microphoneRefused")};
        // The texts are already copied into "shown", and a failing check below returns at once, so
        // the translator is taken out first to keep it from later tests. In the English row none
        // was installed and this does nothing.
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(opened);
        QCOMPARE(shown, (QStringList{title, start, skip, note, refused}));
    }
};

QTEST_MAIN(TstPhoneSoundCheckPage)
#include "tst_phone_sound_check_page.moc"
