/*
 * Runs the whole app in one window against a stub of the service and checks the resume detail from
 * the outside: items are found by object name, clicked or typed into, and the outcome is read from
 * the stub. Each test builds its own scene, which seeds one resume before the app starts, opens
 * the detail, and only then uses the helpers that look inside it. The window's width picks the
 * layout, so most tests branch on it for item names. Saving is judged twice, by the number of
 * PATCH requests the stub received and by the resume it holds afterwards. Helpers report failure
 * as false or null after a bounded wait, and the calling test turns that into a failure.
 */
#include "accessible_press.h"
#include "channel_peer.h"
#include "config/app_settings_provider.h"
#include "platform/window/desktop_window_client.h"
#include "resume_analysis_routes.h"
#include "resume_routes.h"
#include "ui/app_scene.h"
#include "ui/core/utils/accessible_press.h"
#include "ui/resume/view_models/resume_detail_view_model.h"
#include "screen_checks.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QStyleHints>
#include <QJsonDocument>

#include <functional>
#include <limits>

// The resume detail, its view and its section editors as a signed-in user meets them,
// against the local stand-in of the service: narrow windows edit on pages, wide ones in
// dialogs, and every applied edit is saved once.
namespace {

// One number in three roles: the id of the seeded record, the `id` in the detail's address and,
// turned into a string, the key under which the tests ask for the resume's save status.
constexpr qint64 kResumeId = 101;

// The expected values in the tests are these texts plus typed letters, such as "Lin Wei" and "Lin
// WeiZ", so a change here changes them too. The two custom sections are equal on purpose: an edit
// of the second that was matched by content instead of position would land in the first. Contact,
// experience, education, projects and the two customs make the six sections the index test counts.
QJsonObject sampleResume()
{
    const QByteArray json = R"({
        "metadata": {"personal_info_section_title": "Contact", "professional_experience_section_title": "Work",
                     "education_section_title": "School", "projects_section_title": "Builds"},
        "personal_info": {"avatar": "", "name": "Lin Wei", "phone": "138 0000 0000", "email": "lin@example.com",
                          "other": "Shanghai"},
        "professional_experience": [{"company": "Acme Robotics", "position": "Senior Engineer",
                                     "duration": "2020 - 2024", "location": "Shanghai",
                                     "description": "Led the motion planning team of six."}],
        "education": [{"institution": "Tongji University", "location": "Shanghai",
                       "degree_program": "BSc Computer Science", "duration": "2014 - 2018", "description": ""}],
        "projects": [{"name": "Path planner", "description": "A planner for warehouse robots.",
                      "duration": "2022", "role": "Lead", "location": ""}],
        "custom_sections": [{"section_title": "Awards", "section_content": "Same"},
                            {"section_title": "Awards", "section_content": "Same"}]
    })";
    // A malformed literal gives a null document and so an empty object, not an error; a typo above
    // shows up later as missing sections.
    return QJsonDocument::fromJson(json).object();
}

// One app with its stub service and the steps the tests share. Build it, let open() or
// openFromList() succeed, then call the rest: several helpers and many tests use what they find in
// the detail without a null check.
struct ResumeScene {
    AppScene app;
    // Only the width varies between tests. The height stays 900, which the tap near the bottom
    // edge in the quit test relies on.
    explicit ResumeScene(int width, const QString &language = QStringLiteral("en"))
        : app(QSize(width, 900), language)
    {
        // Seeded in the constructor so that the record is there before the app makes its first
        // request. The assignment replaces the whole list, which is why stored() may take the
        // first record.
        ResumeRoutesState &state = resumeRoutesState(app.stub());
        state.records = {{kResumeId, QStringLiteral("Backend resume"), 1'700'000'000'000, sampleResume()}};
    }
    // Pushes the detail on top of home, so leaving it brings the app back to "/". The two warnings
    // tell which step failed, since the caller only sees false.
    bool open()
    {
        if (!app.start() || !app.signIn()) {
            qWarning() << "not signed in; at" << app.location();
            return false;
        }
        // The push stacks on the page shown at that moment. Without this wait the detail could be
        // pushed before the move to home after signing in is done.
        if (!QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs)) {
            qWarning() << "not at home; at" << app.location();
            return false;
        }
        app.mainApp->router()->push(QStringLiteral("/resumes/detail?id=%1").arg(kResumeId));
        // The narrow layout has the first name and the wide one the second, so the same wait
        // serves every width.
        return QTest::qWaitFor([&] { return app.item(QStringLiteral("compactName"))
                                            || app.item(QStringLiteral("expandedName")); },
                               testsupport::kEventWaitMs);
    }
    // As a user gets there: the materials hub's row of the resume.
    bool openFromList()
    {
        if (!app.start() || !app.signIn())
            return false;
        // Unlike open(), there is no wait for home: the target page is named outright, and the row
        // that appears proves that the list has loaded.
        app.mainApp->router()->go(QStringLiteral("/resumes"));
        if (!QTest::qWaitFor([&] { return app.item(QStringLiteral("materialsResumeRow")) != nullptr; }, testsupport::kEventWaitMs))
            return false;
        // The click goes to the control inside the row, not to the row item. With a single seeded
        // record, the first row found is the right one.
        app.click(app.item(QStringLiteral("materialsResumeRow"))->findChild<QQuickItem *>(QStringLiteral("rowControl")));
        return QTest::qWaitFor([&] { return app.item(QStringLiteral("compactName"))
                                            || app.item(QStringLiteral("expandedName")); },
                               testsupport::kEventWaitMs);
    }
    int patches()
    {
        // Counts every PATCH since the scene was built, whatever its path and whether or not it
        // succeeded. A failed save followed by a successful retry therefore counts 2.
        int count = 0;
        for (const auto &request : app.service.service().requests())
            count += request.method == "PATCH";
        return count;
    }
    // What the service holds, not what the app shows: an edit still waiting in the app is absent
    // here. A request may be counted a moment before its effect is read, so tests mostly poll this
    // value.
    QJsonObject stored() { return resumeRoutesState(app.stub()).records.first().resume.toObject(); }
    ResumeDetailViewModel *detail()
    {
        // Null while no detail is on screen. When one detail lies over another, both have this
        // object name and the lookup does not tell them apart; shownDetail() does.
        QQuickItem *screen = app.item(QStringLiteral("resumeDisplayScreen"));
        return screen ? screen->property("viewModel").value<ResumeDetailViewModel *>() : nullptr;
    }
    // The detail the router shows: another may lie under it.
    QQuickItem *shownDetail() const
    {
        // With no visible entry nothing can match below, and the result is null.
        RouteEntry *entry = app.mainApp->router()->visibleEntry();
        QQuickItem *found = nullptr;
        // A depth-first walk that stops at the first match and skips hidden subtrees. It is a
        // std::function because the lambda has to call itself by name.
        const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
            if (found || !item->isVisible())
                return;
            // The object name is shared by stacked details, so the view model decides: only the
            // one belonging to the router's visible entry counts.
            if (item->objectName() == QLatin1String("resumeDisplayScreen")
                && entry && item->property("viewModel").value<QObject *>() == entry->viewModel())
                found = item;
            for (QQuickItem *child : item->childItems())
                look(child);
        };
        look(app.window.contentItem());
        return found;
    }
    // On a wide window: opens the section's dialog in the shown detail, types, saves.
    bool editInDialog(const QString &sectionId, const QString &field, const QString &text)
    {
        // Right after a push or a pop the router may already name an entry whose screen is not in
        // the scene yet, hence the wait before the lookup.
        if (!QTest::qWaitFor([&] { return shownDetail() != nullptr; }, testsupport::kEventWaitMs))
            return false;
        // Looked up inside the shown detail, since a detail beneath it has an edit button of the
        // same name.
        QQuickItem *opener = AppScene::find(shownDetail(), QStringLiteral("expandedEdit_") + sectionId);
        if (!opener)
            return false;
        app.click(opener);
        // The order matters: the dialog must be there before its field is sought, and a failed
        // step keeps Save from being clicked.
        if (!shows(QStringLiteral("dialogSave")) || !typeInto(field, text) || !app.clickNamed(QStringLiteral("dialogSave")))
            return false;
        // A closed dialog only means that the edit was handed on. Whether it was saved is for the
        // caller to check, through the save status or the PATCH count.
        return gone(QStringLiteral("dialogSave"));
    }
    // Appends to the named field's text, as typed, inside `scope` (or anywhere).
    bool typeInto(const QString &field, const QString &text, QQuickItem *scope = nullptr)
    {
        // The wait covers editors that are still being created. It ends in false, not in a test
        // failure, so callers wrap the call in QVERIFY.
        if (!QTest::qWaitFor([&] { return find(field, scope) != nullptr; }, testsupport::kEventWaitMs))
            return false;
        // The named field is a wrapper; focus, caret and text belong to the input inside it.
        QQuickItem *input = find(field, scope)->findChild<QQuickItem *>(QStringLiteral("editorInput"));
        if (!input)
            return false;
        // A click while the editor is still coming in may not reach the field: click until the
        // caret is in it, as a user would.
        for (int tries = 0; !input->hasActiveFocus() && tries < 3; ++tries) {
            // Each of the at most three tries waits for the focus before the next click, so a slow
            // field is not clicked again while the first click is still taking effect.
            app.click(input);
            (void)QTest::qWaitFor([input] { return input->hasActiveFocus(); }, testsupport::kEventWaitMs);
        }
        if (!input->hasActiveFocus())
            return false;
        // The click leaves the caret wherever it hit the text. Moving it to the end makes the
        // result predictable: "Lead" and "Z" give "LeadZ". With an empty text the call only places
        // the caret, which the leave prompt test uses.
        input->setProperty("cursorPosition", input->property("length"));
        app.keys(text);
        return true;
    }
    QQuickItem *find(const QString &name, QQuickItem *scope = nullptr) const
    {
        // No scope means the whole window. Pass one when two pages may hold items of the same
        // name.
        return scope ? AppScene::find(scope, name) : app.item(name);
    }
    // The back button of the page that holds `inside`: the page it covers stays drawn while
    // the cover slides in and holds one of the same name.
    QQuickItem *backOf(const QString &inside) const
    {
        // Climbs from the named item and searches the subtree of each ancestor, so the nearest
        // ancestor that contains a back button wins. A search from the window down could meet the
        // covered page's button first. Null when the item is absent or no ancestor has one.
        for (QQuickItem *page = app.item(inside); page; page = page->parentItem())
            if (QQuickItem *back = AppScene::find(page, QStringLiteral("appBarBack")))
                return back;
        return nullptr;
    }
    bool shows(const QString &name)
    {
        // Waits for the item to turn up and answers false when the time runs out. It says nothing
        // about whether an animation has finished.
        return QTest::qWaitFor([&] { return app.item(name) != nullptr; }, testsupport::kEventWaitMs);
    }
    bool gone(const QString &name)
    {
        // True at once when the item was not there to begin with, so a test may ask for both the
        // page's and the dialog's Save to be gone though it opened just one of them.
        return QTest::qWaitFor([&] { return app.item(name) == nullptr; }, testsupport::kEventWaitMs);
    }
    // Presses the named control the way assistive technology does, once it answers to that
    // accessible name.
    bool pressAccessible(const QString &objectName, const QString &accessibleName)
    {
        // The wait comes first because the press needs an item to work on; a missing one ends here
        // as false.
        return shows(objectName) && testsupport::pressByAccessibleName(app.item(objectName), accessibleName);
    }
};

// A shown text of that content inside a popup.
QQuickItem *findShownText(QQuickItem *from, const QString &text, bool inPopup)
{
    // Checked at every level on the way down: an item's own opacity stays 1 when its parent is
    // faded out, so a text counts as shown only if none of its ancestors walked here is hidden or
    // transparent.
    if (!from->isVisible() || from->opacity() <= 0)
        return nullptr;
    // Once the walk has passed a popup's root, everything beneath it counts as inside. The class
    // is compared by name since it is a private Qt Quick type.
    inPopup = inPopup || from->inherits("QQuickPopupItem");
    if (inPopup && from->inherits("QQuickText") && from->property("text").toString() == text)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findShownText(child, text, inPopup))
            return found;
    }
    return nullptr;
}

// Walks a slash-separated path through the JSON: a step that reads as a number indexes an array,
// any other is an object key. "custom_sections/1/section_content" takes the key, then the second
// element, then its text. A step that leads nowhere gives an empty string, the same as an empty
// field, so check the array's size first where the difference matters.
QString at(const QJsonObject &resume, const QString &path)
{
    QJsonValue value = resume;
    for (const QString &step : path.split(QLatin1Char('/'))) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(step);
    }
    return value.toString();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test it is named after. Scenes are locals of the test bodies, so no app state passes from one
// row to the next; only the settings made in initTestCase() last for the whole run.
class TestResumeScreens : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The tab and history tests press controls through the
    // accessibility interface, and the tool tip test needs hover, so both are switched on here for
    // the whole process.
    void initTestCase()
    {
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
        QAccessible::setActive(true);
        // Pointer hover as on a desktop with a mouse; the offscreen platform turns it off.
        QGuiApplication::styleHints()->setUseHoverEffects(true);
    }

    // Qt Test calls this before every test and every data row, so the rule about QML warnings is
    // set up again for each of them.
    void init()
    {
        testsupport::failOnQmlWarnings();
    }

    // Every section, in both layouts: open its editor, type, save; one save reaches the
    // service with exactly that change.
    void everySectionSavesOnce_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("sectionId");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // One width on each side of 980, the limit these tests use to tell the page layout from
        // the dialog layout. With six sections each that makes twelve rows.
        const QList<int> widths{900, 1300};
        for (int width : widths) {
            const QByteArray layout = width < 980 ? "page" : "dialog";
            QTest::newRow(layout + " contact") << width << "personal-info" << "field_name" << "personal_info/name"
                                               << "Lin WeiZ";
            QTest::newRow(layout + " experience") << width << "experience" << "field_company"
                                                  << "professional_experience/0/company" << "Acme RoboticsZ";
            QTest::newRow(layout + " education") << width << "education" << "field_degreeProgram"
                                                 << "education/0/degree_program" << "BSc Computer ScienceZ";
            QTest::newRow(layout + " projects") << width << "projects" << "field_role" << "projects/0/role" << "LeadZ";
            // Index 1 is the second of the equal pair. The test also checks that index 0 still
            // reads "Same".
            QTest::newRow(layout + " second of two equal customs")
                << width << "custom-1" << "field_sectionContent" << "custom_sections/1/section_content" << "SameZ";
            // The resume has custom sections 0 and 1, so a new one is stored at index 2. Its title
            // starts out empty, and typing leaves just "Z".
            QTest::newRow(layout + " new custom") << width << "custom-new" << "field_sectionTitle"
                                                  << "custom_sections/2/section_title" << "Z";
        }
    }
    void everySectionSavesOnce()
    {
        QFETCH(int, width);
        QFETCH(QString, sectionId);
        QFETCH(QString, field);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        ResumeScene s(width);
        QVERIFY(s.open());
        const bool pages = width < 980;
        // The name of the control that opens the editor. At 900 "custom-1" gives
        // "compactEdit_custom-1" and at 1300 "expandedEdit_custom-1". Two cases break the pattern:
        // adding a custom section has its own button in each layout, and on the page the contact
        // section is opened by its card.
        const QString opener = sectionId == QLatin1String("custom-new")
            ? (pages ? QStringLiteral("addCustomSection") : QStringLiteral("navAddCustomSection"))
            : pages && sectionId == QLatin1String("personal-info") ? QStringLiteral("compactCard_personal-info")
            : (pages ? QStringLiteral("compactEdit_") : QStringLiteral("expandedEdit_")) + sectionId;
        QVERIFY(s.app.clickNamed(opener));
        QVERIFY(s.shows(pages ? QStringLiteral("editorSave") : QStringLiteral("dialogSave")));
        QVERIFY(s.typeInto(field, QStringLiteral("Z")));
        QCOMPARE(s.patches(), 0); // nothing is saved while typing
        QVERIFY(s.app.clickNamed(pages ? QStringLiteral("editorSave") : QStringLiteral("dialogSave")));
        // The request is counted first and its effect polled afterwards, as the stored resume may
        // change a little later than the count.
        QTRY_COMPARE(s.patches(), 1);
        QTRY_COMPARE(at(s.stored(), path), expected);
        QVERIFY(s.gone(QStringLiteral("editorSave")));
        QVERIFY(s.gone(QStringLiteral("dialogSave")));
        // Time for a stray second save to arrive; without the pause the next check would pass
        // before one could be sent.
        QTest::qWait(200);
        QCOMPARE(s.patches(), 1);
        // The other custom section of the equal pair is untouched.
        QCOMPARE(at(s.stored(), QStringLiteral("custom_sections/0/section_content")), QStringLiteral("Same"));
    }

    // The wide document's section index names every section of the document, whichever way
    // the resume was opened.
    void sectionIndexNamesEverySection_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fromList");
        QTest::newRow("1000 by address") << 1000 << false;
        QTest::newRow("1000 from the list") << 1000 << true;
        QTest::newRow("1440 from the list") << 1440 << true;
    }
    void sectionIndexNamesEverySection()
    {
        QFETCH(int, width);
        QFETCH(bool, fromList);
        ResumeScene s(width);
        QVERIFY(fromList ? s.openFromList() : s.open());
        QQuickItem *document = s.app.item(QStringLiteral("resumeDocument"));
        QVERIFY(document);
        // The sections and their index are given time to be laid out before their positions are
        // measured.
        QTest::qWait(300);
        s.app.settle();
        QStringList sections;
        // Collects the ids behind the "docSection_" prefix, in the order of the item tree. Hidden
        // sections are left out themselves, but their children are still visited.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName().startsWith(QLatin1String("docSection_")) && item->isVisible())
                sections.append(item->objectName().mid(int(qstrlen("docSection_"))));
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(document);
        // The six sections of the sample resume. The count also guards the loop below, which would
        // pass without checking anything on an empty list.
        QCOMPARE(sections.size(), 6);
        QQuickItem *nav = s.app.item(QStringLiteral("resumeSectionNav"));
        QVERIFY(nav);
        for (const QString &id : std::as_const(sections)) {
            QQuickItem *entry = AppScene::find(nav, QStringLiteral("nav_") + id);
            QVERIFY2(entry, qPrintable(id));
            // The entry's rectangle in the index's own coordinates. It must have a height and lie
            // between the top and the bottom edge, so an entry that exists but is scrolled or
            // pushed out of sight fails.
            const QRectF shown = entry->mapRectToItem(nav, QRectF(0, 0, entry->width(), entry->height()));
            QVERIFY2(entry->height() > 0 && shown.top() >= 0 && shown.bottom() <= nav->height(), qPrintable(id));
        }
    }

    // The list dialog's fields always show the selected entry, also after typing; Save
    // hands back the whole list, blank entries included.
    void dialogFieldsFollowTheSelection()
    {
        ResumeScene s(1300);
        QVERIFY(s.open());
        QVERIFY(s.app.clickNamed(QStringLiteral("expandedEdit_experience")));
        // Leaves "ShanghaiX" in entry 0 without saving, so the later switch back shows whether the
        // typed text survived.
        QVERIFY(s.typeInto(QStringLiteral("field_location"), QStringLiteral("X")));
        auto shown = [&](const char *field) {
            QQuickItem *box = s.app.item(QString::fromLatin1(field));
            QQuickItem *input = box ? box->findChild<QQuickItem *>(QStringLiteral("editorInput")) : nullptr;
            return input ? input->property("text").toString() : QStringLiteral("<none>");
        };
        // Adding also selects the new entry, so the fields must turn blank at once although entry
        // 0 has text in them.
        QVERIFY(s.app.clickNamed(QStringLiteral("dialogAdd")));
        QTRY_COMPARE(shown("field_location"), QString());
        QCOMPARE(shown("field_company"), QString());
        QVERIFY(s.app.clickNamed(QStringLiteral("dialogEntry_0")));
        QTRY_COMPARE(shown("field_location"), QStringLiteral("ShanghaiX"));
        QCOMPARE(shown("field_company"), QStringLiteral("Acme Robotics"));
        QVERIFY(s.app.clickNamed(QStringLiteral("dialogSave")));
        QTRY_COMPARE(s.patches(), 1);
        // The seeded entry and the blank one. This has to come before the check of entry 1 below,
        // because at() returns an empty string for an absent entry as well.
        QTRY_COMPARE(s.stored().value(QStringLiteral("professional_experience")).toArray().size(), 2);
        QCOMPARE(at(s.stored(), QStringLiteral("professional_experience/0/location")), QStringLiteral("ShanghaiX"));
        QCOMPARE(at(s.stored(), QStringLiteral("professional_experience/1/company")), QString());
    }

    // Every field of the section editors shows a whole line of its text at every font size
    // the settings offer, in the wide dialog and on the narrow page.
    void editorFieldsFitALineAtEveryFontSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        // Two layouts times four scales give eight rows, named like "page 0.8".
        for (int width : {900, 1300}) {
            for (double scale : {0.8, 1.0, 1.1, 1.5})
                QTest::addRow("%s %.1f", width < 980 ? "page" : "dialog", scale) << width << scale;
        }
    }
    void editorFieldsFitALineAtEveryFontSize()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        ResumeScene s(width);
        QVERIFY(s.open());
        auto *settings = s.app.container->read<AppSettingsProvider>();
        // Waited for, so the new scale is in force before the editor opens. It is set with the
        // detail already on screen, as a change in the settings would be.
        testsupport::awaitTask(settings->setFontScale(scale));
        const bool pages = width < 980;
        QVERIFY(s.app.clickNamed(pages ? QStringLiteral("compactEdit_experience") : QStringLiteral("expandedEdit_experience")));
        QVERIFY(s.shows(pages ? QStringLiteral("editorSave") : QStringLiteral("dialogSave")));
        QVERIFY(s.shows(QStringLiteral("field_company")));
        // Heights are read below, and an editor that is still moving in could give values from the
        // middle of its animation.
        QVERIFY(testsupport::waitUntilStill(&s.app.window));
        // Fields without an input are skipped in the loop, so the final comparison with 4 is what
        // makes a missing field fail the test.
        int checked = 0;
        for (const char *field : {"field_company", "field_position", "field_duration", "field_location"}) {
            QQuickItem *input = s.find(QLatin1String(field)) ? s.find(QLatin1String(field))->findChild<QQuickItem *>(QStringLiteral("editorInput")) : nullptr;
            if (!input)
                continue;
            // Climbs from the input to the scroll view around it. The input can be taller than
            // what is visible, so the view's height decides whether a line fits.
            QQuickItem *box = input;
            while (box && !box->inherits("QQuickScrollView"))
                box = box->parentItem();
            QVERIFY(box);
            const QFont font = input->property("font").value<QFont>();
            // The editor's text is 15 pixels at scale 1, rounded to whole pixels: 0.8 gives 12,
            // 1.1 gives 16.5 and so 17, 1.5 gives 22.5 and so 23.
            QCOMPARE(font.pixelSize(), qRound(15 * scale));
            // The room one line needs: the font's own height plus the input's padding above and
            // below. The comparison allows half a pixel for fractional layout.
            const qreal line = QFontMetricsF(font).height() + input->property("topPadding").toReal()
                + input->property("bottomPadding").toReal();
            QVERIFY2(box->height() + 0.5 >= line, qPrintable(QStringLiteral("%1: box %2 for a line of %3")
                                                                 .arg(input->property("text").toString())
                                                                 .arg(box->height())
                                                                 .arg(line)));
            ++checked;
        }
        QCOMPARE(checked, 4);
        QVERIFY(testsupport::savePicture(s.app.picture(), QStringLiteral("resume_pictures"),
                                         QStringLiteral("editor-font-%1-%2").arg(width).arg(scale)));
    }

    // Going back: a caret placed in the contact or custom editor asks first, in a list
    // editor it does not; Discard drops the edit.
    void leavePrompts_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("asks");
        // Contact and custom ask as soon as the caret is in a field, with nothing changed; the
        // list editor lets the user go. The last column holds that difference.
        QTest::newRow("contact") << "compactCard_personal-info" << "field_email" << true;
        QTest::newRow("custom") << "compactEdit_custom-0" << "field_sectionContent" << true;
        QTest::newRow("experience") << "compactEdit_experience" << "field_location" << false;
    }
    void leavePrompts()
    {
        QFETCH(QString, opener);
        QFETCH(QString, field);
        QFETCH(bool, asks);
        ResumeScene s(900);
        QVERIFY(s.open());
        QVERIFY(s.app.clickNamed(opener));
        QVERIFY(s.shows(QStringLiteral("editorSave")));
        QVERIFY(s.typeInto(field, QString())); // the caret only
        // The covered detail has a back button of the same name, so the one to click is found from
        // the editor's Save button upwards.
        QQuickItem *back = s.backOf(QStringLiteral("editorSave"));
        QVERIFY(back);
        s.app.click(back);
        // With a prompt the page leaves through Discard; without one the click on back must have
        // been enough. Both ways meet in the checks below: editor gone, detail shown, nothing
        // sent.
        if (asks) {
            QVERIFY(s.shows(QStringLiteral("leavePromptTitle")));
            QCOMPARE(s.app.item(QStringLiteral("leavePromptTitle"))->property("text").toString(),
                     QStringLiteral("Save changes"));
            QVERIFY(s.app.clickNamed(QStringLiteral("leavePromptDiscard")));
        }
        QVERIFY(s.gone(QStringLiteral("editorSave")));
        QVERIFY(s.shows(QStringLiteral("resumeView")));
        QTest::qWait(200);
        QCOMPARE(s.patches(), 0);
    }

    // A failing save: leaving, closing, switching and starting wait for the gate, which
    // shows its texts; Cancel keeps the detail with the edit queued, Retry saves and goes.
    void saveGate_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("leave");
        QTest::newRow("page back") << 900 << "appBarBack";
        QTest::newRow("page start") << 900 << "compactStartInterview";
        QTest::newRow("sheet close") << 1300 << "closeDetail";
        QTest::newRow("sheet escape") << 1300 << "escape";
        QTest::newRow("sheet start") << 1300 << "startInterview";
    }
    void saveGate()
    {
        QFETCH(int, width);
        QFETCH(QString, leave);
        ResumeScene s(width);
        QVERIFY(s.open());
        // Makes the first PATCH fail and lets the next one through, so the edit goes wrong once
        // and the Retry at the end succeeds.
        resumeRoutesState(s.app.stub()).failingPatches = 1;
        const bool pages = width < 980;
        QVERIFY(s.app.clickNamed(pages ? QStringLiteral("compactEdit_projects") : QStringLiteral("expandedEdit_projects")));
        QVERIFY(s.typeInto(QStringLiteral("field_name"), QStringLiteral("X")));
        QVERIFY(s.app.clickNamed(pages ? QStringLiteral("editorSave") : QStringLiteral("dialogSave")));
        QTRY_COMPARE(s.patches(), 1);
        // The editor closes although the save fails: it hands the edit on and does not wait for
        // the outcome.
        QVERIFY(s.gone(QStringLiteral("editorSave")));
        QVERIFY(s.gone(QStringLiteral("dialogSave")));
        ResumeViewModel *resumes = s.detail()->resumeViewModel();
        const QString id = QString::number(kResumeId);
        // Leaving is tried only once the failure has reached the view model; before that the save
        // would still be under way and the gate not yet due.
        QTRY_COMPARE(resumes->saveStatusFor(id), ResumeViewModel::SaveStatus::error);

        // One attempt to leave, used twice: first to cancel at the gate, then to retry. False
        // means that the control was not found.
        auto tryLeave = [&] {
            if (leave == QLatin1String("escape")) {
                // The key event goes to whatever has the focus in the window, so the detail must
                // hold it for Escape to mean leaving the detail.
                s.app.item(QStringLiteral("resumeDisplayScreen"))->forceActiveFocus();
                QTest::keyClick(&s.app.window, Qt::Key_Escape);
                return true;
            }
            // The sheet's own control: the page under the wide sheet stays drawn and may
            // hold one of the same name.
            QQuickItem *screen = s.app.item(QStringLiteral("resumeDisplayScreen"));
            QQuickItem *control = screen ? AppScene::find(screen, leave) : nullptr;
            if (!control)
                return false;
            s.app.click(control);
            return true;
        };
        QVERIFY(tryLeave());
        QVERIFY(s.shows(QStringLiteral("saveGateTitle")));
        QCOMPARE(s.app.item(QStringLiteral("saveGateTitle"))->property("text").toString(),
                 QStringLiteral("Your latest changes are not saved"));
        QCOMPARE(s.app.item(QStringLiteral("saveGateMessage"))->property("text").toString(),
                 QStringLiteral("Retry saving before analysis so the report includes your latest edits."));
        QVERIFY(s.app.clickNamed(QStringLiteral("saveGateCancel")));
        QVERIFY(s.gone(QStringLiteral("saveGateTitle")));
        QTest::qWait(200);
        QVERIFY(s.app.item(QStringLiteral("resumeDisplayScreen")));
        // Cancel sends nothing: the count is still 1, the edit is still pending, and neither
        // leaving flag stays set, so the same control can be used again.
        QCOMPARE(s.patches(), 1);
        QVERIFY(resumes->hasPendingResumeSave(id));
        QVERIFY(!s.detail()->closing() && !s.detail()->starting());

        QVERIFY(tryLeave());
        QVERIFY(s.app.clickNamed(QStringLiteral("saveGateRetry")));
        // Retry makes one further request. The stored name is then the sample's "Path planner"
        // with the typed "X".
        QTRY_COMPARE(s.patches(), 2);
        QTRY_COMPARE(at(s.stored(), QStringLiteral("projects/0/name")), QStringLiteral("Path plannerX"));
        QVERIFY(s.gone(QStringLiteral("resumeDisplayScreen")));
        // Matches both "startInterview" and "compactStartInterview", whose S differs in case. Only
        // for those rows is the final location checked here; the others just require the detail to
        // be gone.
        if (leave.contains(QLatin1String("tart")))
            QTRY_COMPARE(s.app.location(), QStringLiteral("/"));
    }

    // A failed save, then a tab of the sidebar beside the wide sheet: the page asks first and
    // stays on Cancel with the edit kept; an edit of another section joins it, and the next
    // tab's Retry saves both before the page goes.
    void sidebarAsksBeforeLeaving_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<QString>("firstTab");
        QTest::addColumn<QString>("secondTab");
        QTest::addColumn<QString>("landing");
        // The detail lies over home when opened by its address and over the list when opened from
        // it. The first tab leads to the other page and the second to the one underneath, so each
        // row tries both kinds of move.
        QTest::newRow("opened by its address") << false << "sidebarMaterials" << "sidebarHome" << "/";
        QTest::newRow("opened from the list") << true << "sidebarHome" << "sidebarMaterials" << "/resumes";
    }
    void sidebarAsksBeforeLeaving()
    {
        QFETCH(bool, fromList);
        QFETCH(QString, firstTab);
        QFETCH(QString, secondTab);
        QFETCH(QString, landing);
        ResumeScene s(1300);
        QVERIFY(fromList ? s.openFromList() : s.open());
        // Kept for the check after Cancel, as the address differs between the two ways of opening.
        const QString shown = s.app.location();
        resumeRoutesState(s.app.stub()).failingPatches = 1;
        QVERIFY(s.editInDialog(QStringLiteral("projects"), QStringLiteral("field_name"), QStringLiteral("X")));
        ResumeViewModel *resumes = s.detail()->resumeViewModel();
        const QString id = QString::number(kResumeId);
        // The gate is about a failed save, so the failure has to be known before a tab is clicked.
        QTRY_COMPARE(resumes->saveStatusFor(id), ResumeViewModel::SaveStatus::error);
        QCOMPARE(s.patches(), 1);

        QVERIFY(s.app.clickNamed(firstTab));
        QVERIFY(s.shows(QStringLiteral("saveGateTitle")));
        QVERIFY(s.app.clickNamed(QStringLiteral("saveGateCancel")));
        QVERIFY(s.gone(QStringLiteral("saveGateTitle")));
        QTest::qWait(200);
        // Cancel must undo the whole move: the address is the one from before, the detail is still
        // the visible page, and its closing flag is down.
        QCOMPARE(s.app.location(), shown);
        QVERIFY(s.shownDetail());
        QVERIFY(!s.detail()->closing());

        // Changes a different section while the first edit is still unsaved. If it took the place
        // of the waiting edit, the "X" checked at the end would be lost.
        QVERIFY(s.editInDialog(QStringLiteral("personal-info"), QStringLiteral("field_name"), QStringLiteral("Y")));
        QTest::qWait(200);
        QCOMPARE(s.patches(), 1); // waits behind the failed one

        QVERIFY(s.app.clickNamed(secondTab));
        QVERIFY(s.shows(QStringLiteral("saveGateTitle")));
        QVERIFY(s.app.clickNamed(QStringLiteral("saveGateRetry")));
        // The count goes from 1 to 2 and the page then goes to the tab's address. Both names are
        // compared without polling, since the page may leave only after the save.
        QTRY_COMPARE(s.patches(), 2);
        QTRY_COMPARE(s.app.location(), landing);
        QVERIFY(s.gone(QStringLiteral("resumeDisplayScreen")));
        QCOMPARE(at(s.stored(), QStringLiteral("projects/0/name")), QStringLiteral("Path plannerX"));
        QCOMPARE(at(s.stored(), QStringLiteral("personal_info/name")), QStringLiteral("Lin WeiY"));
    }

    // The list beside the wide sheet opens the resume again while its edit waits after a
    // failed save: the new detail shows that edit, and an edit of another section there keeps
    // it; Retry then saves both.
    void reopenedResumeKeepsTheWaitingEdit()
    {
        ResumeScene s(1300);
        QVERIFY(s.openFromList());
        resumeRoutesState(s.app.stub()).failingPatches = 1;
        QVERIFY(s.editInDialog(QStringLiteral("projects"), QStringLiteral("field_name"), QStringLiteral("X")));
        const QString id = QString::number(kResumeId);
        QTRY_COMPARE(s.detail()->resumeViewModel()->saveStatusFor(id), ResumeViewModel::SaveStatus::error);
        // Kept only to compare identities: first to see that a new detail came up, and at the end
        // that closing it uncovers this one.
        QQuickItem *first = s.shownDetail();

        // The row's start shows beside the sheet.
        QQuickItem *row = s.app.item(QStringLiteral("materialsResumeRow"));
        QVERIFY(row);
        // A point 24 pixels in from the row's left edge. The sheet covers part of the list, and
        // the row's centre could lie beneath it; the check that follows makes sure this point does
        // not.
        const QPointF start = row->mapToScene(QPointF(24, row->height() / 2));
        QVERIFY(start.x() < s.app.item(QStringLiteral("resumeDetailSheet"))->mapToScene(QPointF()).x());
        QTest::mouseClick(&s.app.window, Qt::LeftButton, {}, start.toPoint());
        // The second condition matters, because the first detail is already shown and would
        // satisfy the wait at once.
        QTRY_VERIFY(s.shownDetail() && s.shownDetail() != first);
        // Taken from the shown detail and not from detail(), as two screens of the same name are
        // now in the scene.
        auto *reopened = s.shownDetail()->property("viewModel").value<ResumeDetailViewModel *>();
        QTRY_VERIFY(reopened->loaded());
        // The service still holds "Path planner", so the "X" can only come from the edit waiting
        // in the app. The fallbacks turn a missing list or entry into an empty name, which fails
        // the comparison instead of crashing.
        QCOMPARE(reopened->editor()->workingCopy().projects.value_or(QList<ResumeProjectItem>()).value(0).name,
                 QStringLiteral("Path plannerX"));

        QVERIFY(s.editInDialog(QStringLiteral("personal-info"), QStringLiteral("field_name"), QStringLiteral("Y")));
        QTest::qWait(200);
        QCOMPARE(s.patches(), 1);
        QQuickItem *close = AppScene::find(s.shownDetail(), QStringLiteral("closeDetail"));
        QVERIFY(close);
        s.app.click(close);
        QVERIFY(s.shows(QStringLiteral("saveGateTitle")));
        QVERIFY(s.app.clickNamed(QStringLiteral("saveGateRetry")));
        QTRY_COMPARE(s.patches(), 2);
        // Closing removes one page only: the detail opened first is on top again, and it is the
        // same item as before.
        QTRY_COMPARE(s.shownDetail(), first);
        QCOMPARE(at(s.stored(), QStringLiteral("projects/0/name")), QStringLiteral("Path plannerX"));
        QCOMPARE(at(s.stored(), QStringLiteral("personal_info/name")), QStringLiteral("Lin WeiY"));
    }

    // Quitting from the host (its status menu) with work the page would lose: the host asks
    // the app first and the page puts its own question. The detail's save gate after a failed
    // save: Cancel keeps the app, Retry saves and quits. A section's editor page with changes:
    // its leave prompt; Save hands the edit on, which is saved before the quit.
    void quitAsksFirst_data()
    {
        QTest::addColumn<bool>("editorPage");
        QTest::newRow("the detail's failed save") << false;
        QTest::newRow("an editor page's changes") << true;
    }
    void quitAsksFirst()
    {
        QFETCH(bool, editorPage);
        ResumeScene s(editorPage ? 900 : 1300);
        // The test plays the host at the other end of the window channel. It records the app's
        // calls and answers the methods named below with success, so a "quit" is noted but ends
        // nothing.
        ChannelPeer host(s.app.engine.hostMessenger(), MethodChannelDesktopWindowClient::kChannelName);
        for (const char *method : {"setCloseGuard", "hideWindow", "quit"})
            host.reply(QString::fromLatin1(method), MethodResult::success());
        // Replays every guard call so far and keeps the last value. False when the app has not
        // made one.
        const auto guard = [&host] {
            bool on = false;
            for (const MethodCall &call : host.calls()) {
                if (call.method == QLatin1String("setCloseGuard"))
                    on = call.arguments.toMap().value(QStringLiteral("enabled")).toBool();
            }
            return on;
        };
        QVERIFY(s.open());
        QTRY_VERIFY(guard());
        const QString question = editorPage ? QStringLiteral("leavePromptTitle") : QStringLiteral("saveGateTitle");
        // Two kinds of work to lose. On the editor page the text is typed but not saved, so no
        // request has been made; in the detail the edit was handed on and its save failed.
        if (editorPage) {
            QVERIFY(s.app.clickNamed(QStringLiteral("compactEdit_projects")));
            QVERIFY(s.typeInto(QStringLiteral("field_name"), QStringLiteral("X")));
        } else {
            resumeRoutesState(s.app.stub()).failingPatches = 1;
            QVERIFY(s.editInDialog(QStringLiteral("projects"), QStringLiteral("field_name"), QStringLiteral("X")));
            QTRY_COMPARE(s.detail()->resumeViewModel()->saveStatusFor(QString::number(kResumeId)),
                         ResumeViewModel::SaveStatus::error);
        }
        // 0 for the editor page and 1 for the failed save. The checks below count from here, so
        // they hold for both rows.
        const int patched = s.patches();

        // True tells the host that the app deals with the quit itself. The answer comes before the
        // question is settled; the app later calls "quit" on its own if the user agrees.
        QCOMPARE(host.invoke(QStringLiteral("quitRequested")).value().toBool(), true); // taken over
        QVERIFY(s.shows(question));
        // Stays: the prompt's tap outside, the gate's Cancel.
        if (editorPage)
            QTest::mouseClick(&s.app.window, Qt::LeftButton, {}, QPoint(8, 890));
        else
            QVERIFY(s.app.clickNamed(QStringLiteral("saveGateCancel")));
        QVERIFY(s.gone(question));
        QTest::qWait(200);
        // Staying must neither quit nor save. The pause before it gives a late call time to
        // arrive.
        QVERIFY(!host.methods().contains(QStringLiteral("quit")));
        QCOMPARE(s.patches(), patched);

        // The host may ask again after a refusal, and the same question must come up a second
        // time.
        QCOMPARE(host.invoke(QStringLiteral("quitRequested")).value().toBool(), true);
        QVERIFY(s.shows(question));
        QVERIFY(s.app.clickNamed(editorPage ? QStringLiteral("leavePromptSave") : QStringLiteral("saveGateRetry")));
        QTRY_VERIFY(host.methods().contains(QStringLiteral("quit")));
        // Compared without polling: by the time "quit" is called the save must already have been
        // made, exactly one more than before.
        QCOMPARE(s.patches(), patched + 1);
        QCOMPARE(at(s.stored(), QStringLiteral("projects/0/name")), QStringLiteral("Path plannerX"));

        // The pages gone, nothing holds a quit any more.
        QVERIFY(s.gone(question));
        QVERIFY(s.gone(QStringLiteral("editorSave")));
        // The recorded quit did not end the app, so the detail is still open. The narrow layout
        // leaves it by the back button, the wide one by the close button.
        QQuickItem *close = AppScene::find(s.shownDetail(), editorPage ? QStringLiteral("appBarBack") : QStringLiteral("closeDetail"));
        QVERIFY(close);
        s.app.click(close);
        // With the detail closed, the last guard call must have switched it off, or the host would
        // go on asking before each quit.
        QTRY_VERIFY(!guard());
    }

    // The analysis tab holds the analysis workspace, laid out for the screen's width.
    void analysisTabShowsTheWorkspace_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("page") << 900;
        QTest::newRow("sheet") << 1300;
    }
    void analysisTabShowsTheWorkspace()
    {
        QFETCH(int, width);
        ResumeScene s(width);
        QVERIFY(s.open());
        QVERIFY(s.app.clickNamed(QStringLiteral("resume-workspace-analysis-tab")));
        QVERIFY(s.shows(QStringLiteral("resumeAnalysisWorkspace")));
        QQuickItem *workspace = s.app.item(QStringLiteral("resumeAnalysisWorkspace"));
        QTRY_VERIFY(testsupport::screencheck::shown(workspace));
        QVERIFY(workspace->width() > 0 && workspace->height() > 0);
        // Read from the screen instead of being worked out from the window's width, so this checks
        // that the workspace and the detail around it agree on the layout.
        const bool expanded = s.app.item(QStringLiteral("resumeDisplayScreen"))->property("expanded").toBool();
        QCOMPARE(workspace->property("compact").toBool(), !expanded);
    }

    // The two tabs are tabs to assistive technology, the one shown selected; a press there
    // switches as a click does.
    void workspaceTabsArePageTabs()
    {
        ResumeScene s(1300);
        QVERIFY(s.open());
        // Reads role and selected state as one value, so a comparison covers both.
        const auto read = [&](const char *name) { return testsupport::accessibleRead(s.app.item(QLatin1String(name)), true); };
        using Read = testsupport::AccessibleRead;
        QTRY_VERIFY(s.app.item(QStringLiteral("resume-workspace-analysis-tab")));
        QCOMPARE(read("resume-workspace-content-tab"), Read(QAccessible::PageTab, true));
        QCOMPARE(read("resume-workspace-analysis-tab"), Read(QAccessible::PageTab, false));
        // The press goes straight to the accessible action, with no mouse event, so it shows that
        // the tab itself offers one.
        QAccessibleInterface *analysis = QAccessible::queryAccessibleInterface(s.app.item(QStringLiteral("resume-workspace-analysis-tab")));
        QVERIFY(analysis && analysis->actionInterface());
        analysis->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(read("resume-workspace-analysis-tab"), Read(QAccessible::PageTab, true));
        QCOMPARE(read("resume-workspace-content-tab"), Read(QAccessible::PageTab, false));
        QVERIFY(s.shows(QStringLiteral("resumeAnalysisWorkspace")));
        QTRY_VERIFY(testsupport::screencheck::shown(s.app.item(QStringLiteral("resumeAnalysisWorkspace"))));
    }

    // The history lists the resume's analyses; choosing one shows it in the analysis tab.
    void historyShowsTheChosenAttemptInTheTab()
    {
        ResumeScene s(900);
        // The attempts are added before the detail opens, so its first read of the list already
        // has both. The failed one is 100 seconds newer, and the test picks the older: showing the
        // latest attempt would not pass for showing the chosen one.
        ResumeAnalysisRoutesState &analyses = resumeAnalysisRoutesState(s.app.stub());
        const qint64 report = analyses.addAttempt(kResumeId, QStringLiteral("succeeded"), 0, 1'700'000'000'000);
        const qint64 failed = analyses.addAttempt(kResumeId, QStringLiteral("failed"), 0, 1'700'000'100'000);
        QVERIFY(s.open());
        QVERIFY(s.app.clickNamed(QStringLiteral("compactHistoryButton")));
        QVERIFY(s.shows(QStringLiteral("resumeAnalysisHistoryScreen")));
        // The attempt that is not chosen is checked too, as the list must show more than the one
        // picked next.
        QVERIFY(s.shows(QStringLiteral("resume-analysis-history-row-%1").arg(failed)));
        QVERIFY(s.app.clickNamed(QStringLiteral("resume-analysis-history-row-%1").arg(report)));
        QVERIFY(s.gone(QStringLiteral("resumeAnalysisHistoryScreen")));
        QTRY_COMPARE(s.detail()->selectedTab(), int(ResumeDetailViewModel::Analysis));
        QTRY_COMPARE(s.detail()->analysis()->selectedAttempt()->attemptId, report);
        QVERIFY(s.shows(QStringLiteral("resume-analysis-report")));
        QVERIFY(!s.app.item(QStringLiteral("resume-analysis-report-unavailable")));
    }

    // The resume's analysis list answered 503: the page never says there is no history
    // (no "(0)", no "No analysis history yet"). The history opens all the same and reads the
    // list again; when that read fails too it says so, and its retry, pressed by name, brings
    // the analyses, one of which then shows in the tab.
    void historyAfterAFailedRead_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("failures");
        // Six rows in which the page's read and the history's first read both fail. The two rows
        // after them fail only the page's read, so the history loads as soon as it opens.
        for (const char *language : {"en", "zh"}) {
            for (int width : {600, 1000, 1440})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2, the history's read fails too").arg(width).arg(language)))
                    << width << QString::fromLatin1(language) << 2;
        }
        QTest::newRow("600 en, opened") << 600 << QStringLiteral("en") << 1;
        QTest::newRow("1440 zh, opened") << 1440 << QStringLiteral("zh") << 1;
    }
    void historyAfterAFailedRead()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(int, failures);
        const bool zh = language == QLatin1String("zh");
        // The texts as the app shows them in each language. They are compared whole, so a changed
        // translation has to be changed here too.
        const QString history = zh ? QStringLiteral(u"\u5206\u6790\u5386\u53f2") : QStringLiteral("Analysis history");
        const QString none = zh ? QStringLiteral(u"\u8fd8\u6ca1\u6709\u5206\u6790\u8bb0\u5f55")
                                : QStringLiteral("No analysis history yet");
        const QString failed = zh ? QStringLiteral(u"\u5206\u6790\u8bb0\u5f55\u6682\u65f6\u52a0\u8f7d\u5931\u8d25")
                                  : QStringLiteral("Analysis history could not be loaded");
        const QString retry = zh ? QStringLiteral(u"\u91cd\u8bd5") : QStringLiteral("Try again");
        ResumeScene s(width, language);
        ResumeAnalysisRoutesState &analyses = resumeAnalysisRoutesState(s.app.stub());
        const qint64 report = analyses.addAttempt(kResumeId, QStringLiteral("succeeded"), 0, 1'700'000'000'000);
        const qint64 failedAttempt = analyses.addAttempt(kResumeId, QStringLiteral("failed"), 0, 1'700'000'100'000);
        // Every read of the list fails until this page's own has (the home may read it too),
        // then as many more as the row says.
        analyses.failResumeListReads = std::numeric_limits<int>::max();
        QVERIFY(s.open());
        // The page's own read must have ended, in failure, before the limit is lowered; lowered
        // earlier, that read could succeed and the case would be lost.
        QTRY_VERIFY(s.detail()->analysis() && !s.detail()->analysis()->isLoading());
        QVERIFY(s.detail()->analysis()->attemptsError());
        // The page's read has used up one failure. With 2 in the row one more read fails, with 1
        // the next succeeds.
        analyses.failResumeListReads = failures - 1;
        // The button has another name in each layout, and the screen itself is asked which one it
        // is in.
        const bool wide = s.app.item(QStringLiteral("resumeDisplayScreen"))->property("expanded").toBool();
        const QString button = QString::fromLatin1(wide ? "historyButton" : "compactHistoryButton");
        QVERIFY(s.shows(button));
        QVERIFY(s.app.item(button)->isEnabled());
        const QStringList pressable = s.app.pressableNames();
        QVERIFY2(pressable.contains(history), qPrintable(pressable.join(QStringLiteral(" | "))));
        // A count of zero would claim an empty history, though the list is merely unknown after
        // the failed read.
        QVERIFY(!pressable.contains(history + QStringLiteral(" (0)")));

        QVERIFY(s.pressAccessible(button, history));
        QVERIFY(s.shows(QStringLiteral("resumeAnalysisHistoryScreen")));
        // Only in these rows does the history's own read fail. It must say that it could not load,
        // not that there is nothing, and the retry has to bring the rows.
        if (failures > 1) {
            QVERIFY(s.shows(QStringLiteral("resume-analysis-history-failed")));
            const QStringList said = s.app.spokenTexts();
            QVERIFY2(said.contains(failed), qPrintable(said.join(QStringLiteral(" | "))));
            QVERIFY(!said.contains(none));
            QVERIFY(testsupport::savePicture(s.app.picture(), QStringLiteral("resume_pictures"),
                                             QStringLiteral("history-failed-%1-%2").arg(width).arg(language)));
            QVERIFY(s.pressAccessible(QStringLiteral("resume-analysis-history-retry"), retry));
        }
        QVERIFY(s.shows(QStringLiteral("resume-analysis-history-row-%1").arg(failedAttempt)));
        QVERIFY(!s.app.item(QStringLiteral("resume-analysis-history-failed")));
        QVERIFY(s.app.clickNamed(QStringLiteral("resume-analysis-history-row-%1").arg(report)));
        QVERIFY(s.gone(QStringLiteral("resumeAnalysisHistoryScreen")));
        QTRY_COMPARE(s.detail()->selectedTab(), int(ResumeDetailViewModel::Analysis));
        QTRY_COMPARE(s.detail()->analysis()->selectedAttempt()->attemptId, report);
        QVERIFY(s.shows(QStringLiteral("resume-analysis-report")));
        // Once the list has been read, the wide button's name carries the number of analyses, here
        // the two added above.
        if (wide)
            QTRY_VERIFY(s.app.pressableNames().contains(history + QStringLiteral(" (2)")));
    }

    void sheetWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("sheet");
        // The three widths fit 62 percent of the window held between 720 and 900: 1000 would give
        // 620 and is raised to 720, 1300 gives 806, 1600 would give 992 and is cut to 900.
        QTest::newRow("1000") << 1000 << 720;
        QTest::newRow("1300") << 1300 << 806;
        QTest::newRow("1600") << 1600 << 900;
    }
    void sheetWidth()
    {
        QFETCH(int, window);
        QFETCH(int, sheet);
        ResumeScene s(window);
        QVERIFY(s.open());
        QCOMPARE(qRound(s.app.item(QStringLiteral("resumeDetailSheet"))->width()), sheet);
    }

    // The wide sheet lies over the page it was opened from, which stays drawn; the close
    // button's tool tip leaves with the sheet.
    void wideSheetOverItsPage()
    {
        ResumeScene s(1440, QStringLiteral("zh"));
        QVERIFY(s.open());
        QQuickItem *close = s.app.item(QStringLiteral("closeDetail"));
        QVERIFY(close);
        // The pointer is sent to the button's place in the window below, so the sheet must have
        // stopped sliding first.
        s.app.waitUntilStill(close);
        // In sight under the sheet: in place and opaque, not where the push slid it.
        QTRY_VERIFY(s.app.item(QStringLiteral("homeShell")));
        QQuickItem *shell = s.app.item(QStringLiteral("homeShell"));
        QTRY_COMPARE(shell->mapToScene(QPointF(0, 0)), QPointF(0, 0));
        QTRY_COMPARE(shell->opacity(), 1.0);

        // Looks for the text inside popups only, as the same word elsewhere in the window is not a
        // tool tip.
        auto toolTipShown = [&] {
            return findShownText(s.app.window.contentItem(), QStringLiteral("\u5173\u95ed"), false) != nullptr;
        };
        // Moves over the button's centre without pressing, so the tool tip comes from hover alone.
        // The click that follows then closes the sheet with the tip still open.
        QTest::mouseMove(&s.app.window, close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        QTRY_VERIFY(toolTipShown());
        s.app.click(close);
        QTRY_COMPARE(s.app.location(), QStringLiteral("/"));
        QTRY_VERIFY(!s.app.item(QStringLiteral("resumeDisplayScreen")));
        // A tip left behind would have no button under it any more; the pause lets an ordinary
        // closing animation end before the check.
        QTest::qWait(300);
        QVERIFY(!toolTipShown());
    }

    // Pictures of the detail and two editors in both languages, for a person to look at.
    void pictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    // Nothing is compared with a reference: a row fails only if a step on the way or the writing
    // of a file fails. The pauses let pages and dialogs settle before each picture. The inner
    // blocks end one app before the next starts.
    void pictures()
    {
        QFETCH(QString, language);
        const QString dir = testsupport::picturesDir(QStringLiteral("resume_pictures"));
        {
            ResumeScene s(1300, language);
            QVERIFY(s.open());
            QTest::qWait(300);
            QVERIFY(s.app.picture().save(dir + QStringLiteral("/detail-wide-%1.png").arg(language)));
            QVERIFY(s.app.clickNamed(QStringLiteral("expandedEdit_experience")));
            QVERIFY(s.shows(QStringLiteral("dialogSave")));
            QTest::qWait(400);
            QVERIFY(s.app.picture().save(dir + QStringLiteral("/experience-dialog-%1.png").arg(language)));
        }
        {
            ResumeScene s(900, language);
            QVERIFY(s.open());
            QTest::qWait(300);
            QVERIFY(s.app.picture().save(dir + QStringLiteral("/detail-narrow-%1.png").arg(language)));
            QVERIFY(s.app.clickNamed(QStringLiteral("compactCard_personal-info")));
            QVERIFY(s.shows(QStringLiteral("editorSave")));
            QTest::qWait(400);
            QVERIFY(s.app.picture().save(dir + QStringLiteral("/contact-page-%1.png").arg(language)));
        }
        // These go through the list, so the pictures also show what lies under or beside the
        // detail at each width.
        for (int width : {600, 1000, 1440}) {
            ResumeScene s(width, language);
            QVERIFY(s.openFromList());
            QTest::qWait(300);
            QVERIFY(s.app.picture().save(dir + QStringLiteral("/from-list-%1-%2.png").arg(width).arg(language)));
        }
    }
};

// Supplies the program's entry point for the test class. The moc file is included after it because
// a class with Q_OBJECT that is defined in a .cpp file needs its generated code in the same unit.
KESTROVA_GUI_TEST_MAIN(TestResumeScreens)
#include "tst_resume_screens.moc"
