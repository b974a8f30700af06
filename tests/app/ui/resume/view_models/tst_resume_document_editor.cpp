/*
 * Tests how a resume document is shown and edited as sections. ResumeDocumentEditor holds a
 * working copy and gives out, for a section id, a route and an extra from which a section editor
 * is built; saving or deleting in that editor changes the working copy and emits resumeEdited. The
 * same working copy feeds the section and entry rows, the translated titles and the avatar, so the
 * tests change it at one end and check the other. The entry list model and the sheet width are
 * tested by themselves, without a document.
 */
#include "l10n/app_translator.h"
#include "ui/resume/view_models/resume_detail_view_model.h"
#include "ui/resume/view_models/resume_document_editor.h"
#include "ui/resume/view_models/resume_entry_list_model.h"
#include "routing/resume_route_factories.h"
#include "ui/resume/view_models/resume_section_editor_view_model.h"

#include "test_environment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

ResumeCustomSectionItem custom(const char *title, const char *content)
{
    return {QString::fromUtf8(title), QString::fromUtf8(content)};
}

Resume sample()
{
    // The first two custom sections are equal on purpose, so only their position tells them apart.
    // Education and projects are left unset, which is a different state from an empty list, and
    // tests rely on both having no row.
    Resume r;
    // The first four values are avatar, name, phone and email; the short initialisers in the tests
    // below, such as an empty text followed by a name, follow the same order.
    r.personalInfo = {QStringLiteral("https://img.example/a.png"), QStringLiteral("Lin"), QStringLiteral("123"),
                      QStringLiteral("lin@example.com"), QString()};
    r.professionalExperience = QList<ResumeExperienceItem>{
        {QStringLiteral("Acme"), QStringLiteral("Engineer"), QStringLiteral("2020-2022"), QString(), QString()}};
    r.customSections = QList<ResumeCustomSectionItem>{custom("Awards", "Same"), custom("Awards", "Same"),
                                                      custom("Hobbies", "Chess")};
    return r;
}

// The section editor a page would get from the view's route extra.
std::unique_ptr<ResumeSectionEditorViewModel> pageEditor(ResumeDocumentEditor &document, const QString &id)
{
    // The factory returns a raw pointer that the caller owns. Going through route and extra means
    // the tests open an editor by the same path as a page, not by constructing it directly.
    return std::unique_ptr<ResumeSectionEditorViewModel>(
        resumeSectionEditorFromExtra(document.editorRoute(id), document.editorExtra(id)));
}

} // namespace

class TestResumeDocumentEditor : public QObject {
    Q_OBJECT
private slots:
    // Each editor's result replaces exactly one part of the working copy and is announced
    // once; the metadata and every other part stay.
    void editsReplaceOnePart_data()
    {
        QTest::addColumn<QString>("sectionId");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expectedRoute");
        QTest::newRow("contact") << "personal-info" << "name" << "/resumes/editor/personal-info";
        QTest::newRow("experience") << "experience" << "company" << "/resumes/editor/experience";
        QTest::newRow("education, absent list") << "education" << "institution" << "/resumes/editor/education";
        QTest::newRow("projects, absent list") << "projects" << "name" << "/resumes/editor/project";
        // Custom ids carry a position counted from zero, so custom-1 is the second of the two
        // equal sections.
        QTest::newRow("second custom") << "custom-1" << "sectionContent"
                                       << "/resumes/editor/custom-section-existing";
        // This id names no position: its save appends a fourth section behind the three in the
        // sample.
        QTest::newRow("new custom") << "custom-new" << "sectionTitle" << "/resumes/editor/custom-section";
    }
    void editsReplaceOnePart()
    {
        QFETCH(QString, sectionId);
        QFETCH(QString, field);
        QFETCH(QString, expectedRoute);
        ResumeDocumentEditor document(sample(), true);
        QSignalSpy edited(&document, &ResumeDocumentEditor::resumeEdited);
        QCOMPARE(document.editorRoute(sectionId), expectedRoute);
        auto editor = pageEditor(document, sectionId);
        QVERIFY(editor);
        // List sections are edited through an entry model, the contact and custom sections through
        // fields on the editor itself; for those entries() is null.
        if (editor->entries()) {
            // Education and projects are absent from the sample, so their page editor opens with
            // no entry and one has to be added before a field can be set. Experience already has
            // one, which is changed in place.
            if (editor->entries()->count() == 0)
                editor->entries()->add();
            // The blanks around the text are deliberate: the expected values keep them, so a save
            // that trimmed its input would fail here.
            editor->entries()->setField(0, field, QStringLiteral("  new "));
        } else {
            editor->setField(field, QStringLiteral("  new "));
        }
        editor->save();
        QCOMPARE(edited.count(), 1);
        const Resume after = edited.at(0).at(0).value<Resume>();
        QCOMPARE(after, document.workingCopy());
        // Built afresh from the sample with a single part changed. Comparing the whole resume, not
        // just the edited field, catches an editor that disturbs another part or turns an absent
        // list into an empty one.
        Resume expected = sample();
        if (sectionId == QLatin1String("personal-info"))
            expected.personalInfo.name = QStringLiteral("  new "); // the avatar stays
        else if (sectionId == QLatin1String("experience"))
            (*expected.professionalExperience)[0].company = QStringLiteral("  new ");
        else if (sectionId == QLatin1String("education"))
            expected.education = QList<ResumeEducationItem>{{QStringLiteral("  new ")}};
        else if (sectionId == QLatin1String("projects"))
            expected.projects = QList<ResumeProjectItem>{{QStringLiteral("  new ")}};
        else if (sectionId == QLatin1String("custom-1"))
            (*expected.customSections)[1].sectionContent = QStringLiteral("  new ");
        else
            expected.customSections->append(custom("  new ", ""));
        QCOMPARE(after, expected);
    }

    // Two equal custom sections: the one the editor opened is the one that changes; a save
    // after a delete on the same page changes nothing; a moved section is not overwritten.
    void customSectionsByPosition()
    {
        ResumeDocumentEditor document(sample(), true);
        QSignalSpy edited(&document, &ResumeDocumentEditor::resumeEdited);

        // Its equal twin stands at position 0, so a save that looked the section up by content
        // would find and change the wrong one.
        auto second = pageEditor(document, QStringLiteral("custom-1"));
        second->setField(QStringLiteral("sectionContent"), QStringLiteral("Changed"));
        second->save();
        QCOMPARE(*document.workingCopy().customSections,
                 (QList<ResumeCustomSectionItem>{custom("Awards", "Same"), custom("Awards", "Changed"),
                                                 custom("Hobbies", "Chess")}));

        // Deleting the first of the (now different) pair, then saving on the same page.
        auto first = pageEditor(document, QStringLiteral("custom-0"));
        QVERIFY(first->canDelete());
        first->remove();
        first->remove(); // once deleted, the section is gone; nothing else goes with it
        first->setField(QStringLiteral("sectionTitle"), QStringLiteral("Late"));
        first->save();
        QCOMPARE(*document.workingCopy().customSections,
                 (QList<ResumeCustomSectionItem>{custom("Awards", "Changed"), custom("Hobbies", "Chess")}));

        // An editor opened on a position that now holds another section leaves it alone.
        ResumeDocumentEditor twins(sample(), true);
        // custom-2 is Hobbies. Once custom-0 is removed, Hobbies sits at position 1 and two
        // sections are left, so the stale save finds nothing at position 2. It is dropped; it
        // neither follows the section to its new place nor appends a copy.
        auto stale = pageEditor(twins, QStringLiteral("custom-2"));
        pageEditor(twins, QStringLiteral("custom-0"))->remove();
        stale->setField(QStringLiteral("sectionContent"), QStringLiteral("Go"));
        stale->save();
        QCOMPARE(twins.workingCopy().customSections->size(), 2);
        QCOMPARE(twins.workingCopy().customSections->last(), custom("Hobbies", "Chess"));
        // One for the changed content and one for the first remove(). The second remove() and the
        // late save announce nothing, and the twins document has signals of its own that this spy
        // does not see.
        QCOMPARE(edited.count(), 2);
    }

    void handingInAResume()
    {
        ResumeDocumentEditor document(sample(), true);
        document.applyPersonalInfo({QString(), QStringLiteral("Edited")});
        // Equality is measured against the resume handed in last, not against the working copy,
        // which already differs by the edit. Otherwise an unchanged resume coming in again would
        // undo what the user typed.
        document.setResume(sample()); // equal: the edit stays on screen
        QCOMPARE(document.workingCopy().personalInfo.name, QStringLiteral("Edited"));
        Resume other = sample();
        other.personalInfo.name = QStringLiteral("Other");
        document.setResume(other); // different: it replaces the edit
        QCOMPARE(document.workingCopy(), other);

        // Not editable: shows what was handed in and opens no editor.
        ResumeDocumentEditor preview(sample(), false);
        // Both ways into an editor are closed, the extra for a page and the dialog.
        QVERIFY(!preview.editorExtra(QStringLiteral("personal-info")).isValid());
        QVERIFY(!preview.openDialogEditor(QStringLiteral("personal-info")));
    }

    void sections()
    {
        Resume r = sample();
        r.education = QList<ResumeEducationItem>{}; // empty: not drawn
        r.metadata.projectsSectionTitle = QString();
        ResumeDocumentEditor document(r, true);
        QStringList ids;
        for (const ResumeSectionRow &s : document.sections())
            ids << s.sectionId;
        // The order is fixed: contact, experience, then the custom sections by position. Education
        // is empty and projects is unset, and neither gets a row.
        QCOMPARE(ids, (QStringList{"personal-info", "experience", "custom-0", "custom-1", "custom-2"}));
        QCOMPARE(document.sections().first().title, QStringLiteral("Contact Information"));
        // With three custom sections the last valid id is custom-2. A position past the end and a
        // suffix that is no number both give an empty route instead of an error.
        QVERIFY(document.editorRoute(QStringLiteral("custom-3")).isEmpty());
        QVERIFY(document.editorRoute(QStringLiteral("custom-x")).isEmpty());
    }

    // Titles still at the document's English defaults show in the interface language, in the
    // rows and in the editor's caption; titles of the user's own stay as written.
    void defaultTitlesFollowTheLanguage()
    {
        Resume r = sample();
        // One entry is enough to give the section a row, even though all its fields are blank.
        r.projects = QList<ResumeProjectItem>{ResumeProjectItem{}};
        r.metadata.projectsSectionTitle = QStringLiteral("Side work");
        // Created before the document, so the translation is in force when the titles are read.
        AppTranslator chinese(nullptr);
        ResumeDocumentEditor document(r, true);
        QStringList titles;
        for (const ResumeSectionRow &s : document.sections())
            titles << s.title;
        // Only the first three rows have titles of interest here; the custom sections follow them
        // and are left out. The projects title no longer equals the default, so it is shown
        // untranslated.
        QCOMPARE(titles.mid(0, 3), (QStringList{QStringLiteral("联系方式"), QStringLiteral("工作经历"),
                                                QStringLiteral("Side work")}));
        const auto editor = pageEditor(document, QStringLiteral("experience"));
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("工作经历"));
        // The stored document keeps its English default.
        QCOMPARE(document.workingCopy().metadata.professionalExperienceSectionTitle, QStringLiteral("Experience"));
    }

    // The view's rows: an edit changes the rows it touched and nothing else.
    void viewRows()
    {
        // Starts from an empty resume so that the model testers are already watching when
        // setResume() brings the rows in.
        ResumeDocumentEditor document(Resume{}, true);
        QAbstractItemModelTester sections(document.sectionRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester experiences(document.experienceRows(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester customs(document.customSectionRows(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        document.setResume(sample());
        auto *rows = document.experienceRows();
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->data(rows->index(0), rows->roleOf("heading")).toString(), QStringLiteral("Acme"));
        QCOMPARE(rows->data(rows->index(0), rows->roleOf("subheading")).toString(), QStringLiteral("Engineer"));
        QCOMPARE(document.sectionRows()->rowCount(), 5);

        // The spies are attached after the first fill; its signals would otherwise be counted with
        // those of the edit.
        QSignalSpy sectionChanges(document.sectionRows(), &QAbstractItemModel::dataChanged);
        QSignalSpy sectionResets(document.sectionRows(), &QAbstractItemModel::modelReset);
        QSignalSpy entryChanges(rows, &QAbstractItemModel::dataChanged);
        auto editor = pageEditor(document, QStringLiteral("custom-2"));
        editor->setField(QStringLiteral("sectionContent"), QStringLiteral("Go"));
        editor->save();
        QCOMPARE(sectionChanges.count(), 1);
        // Contact is row 0, experience row 1, and the custom sections take rows 2 to 4, so
        // custom-2 is row 4.
        QCOMPARE(sectionChanges.at(0).at(0).value<QModelIndex>().row(), 4);
        QCOMPARE(document.sectionRows()->data(document.sectionRows()->index(4), document.sectionRows()->roleOf("content")),
                 QVariant(QStringLiteral("Go")));
        QCOMPARE(entryChanges.count(), 0);
        // A reset would make an attached view rebuild all its rows for one changed text.
        QCOMPARE(sectionResets.count(), 0);

        document.applyPersonalInfo({QString(), QStringLiteral("Wei"), QStringLiteral("1"), QString(), QString()});
        QCOMPARE(document.personName(), QStringLiteral("Wei"));
        QCOMPARE(document.property("phone").toString(), QStringLiteral("1"));
        // The contact fields reach the view through properties of the document, not through the
        // section rows, so the count stays at the one change from before.
        QCOMPARE(sectionChanges.count(), 1);
    }

    void avatar_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("initial");
        QTest::newRow("https") << "https://img.example/a.png" << "lin" << QUrl("https://img.example/a.png") << "L";
        // The scheme is matched without regard to case, and QUrl stores it in lower case. An empty
        // name gives a question mark as the initial.
        QTest::newRow("http") << "HTTP://img.example/a.png" << "" << QUrl("http://img.example/a.png") << "?";
        // Only web addresses are loaded as an avatar: a file, a bundled resource and a bare path
        // all give an empty URL, and the initial is still there to show instead.
        QTest::newRow("file") << "file:///etc/passwd" << "lin" << QUrl() << "L";
        QTest::newRow("qrc") << "qrc:/Kestrova/assets/kestrova_app_logo.jpg" << "lin" << QUrl() << "L";
        QTest::newRow("local path") << "/home/a.png" << "lin" << QUrl() << "L";
        // The scheme alone is not enough; an address without a host is turned down as well.
        QTest::newRow("no host") << "https:///a.png" << "lin" << QUrl() << "L";
        // This letter lies outside the basic plane and takes two UTF-16 units. Cutting the name
        // after one QChar would leave half a surrogate pair, so the initial has to be a whole code
        // point.
        QTest::newRow("astral initial") << "https://img.example/a.png" << "\U0001D4D0bc"
                                        << QUrl("https://img.example/a.png") << "\U0001D4D0";
    }
    void avatar()
    {
        QFETCH(QString, avatar);
        QFETCH(QString, name);
        QFETCH(QUrl, url);
        QFETCH(QString, initial);
        Resume r;
        r.personalInfo.avatar = avatar;
        r.personalInfo.name = name;
        ResumeDocumentEditor document(r, true);
        QCOMPARE(document.avatarUrl(), url);
        QCOMPARE(document.avatarInitial(), initial);
    }

    // The unsaved-changes rule: a caret move counts in the contact and custom editors,
    // not in the list editors; back with changes asks, without them closes.
    void leaveRule_data()
    {
        QTest::addColumn<QString>("sectionId");
        QTest::addColumn<bool>("caretCounts");
        QTest::newRow("contact") << "personal-info" << true;
        QTest::newRow("custom") << "custom-0" << true;
        QTest::newRow("experience") << "experience" << false;
    }
    void leaveRule()
    {
        QFETCH(QString, sectionId);
        QFETCH(bool, caretCounts);
        ResumeDocumentEditor document(sample(), true);
        QSignalSpy edited(&document, &ResumeDocumentEditor::resumeEdited);
        auto editor = pageEditor(document, sectionId);
        QSignalSpy closing(editor.get(), &ResumeSectionEditorViewModel::closeRequested);
        // No text changes here, so a dirty editor can come from the touch alone.
        editor->touch();
        QCOMPARE(editor->dirty(), caretCounts);
        editor->requestLeave();
        QCOMPARE(editor->leavePromptOpen(), caretCounts);
        // A clean editor asks to be closed at once, giving one signal; a dirty one opens the
        // prompt and holds the signal back until discard().
        QCOMPARE(closing.count(), caretCounts ? 0 : 1);
        if (caretCounts) {
            editor->dismissLeavePrompt(); // a tap outside: stays, asks again next time
            editor->requestLeave();
            QVERIFY(editor->leavePromptOpen());
            editor->discard();
            QCOMPARE(closing.count(), 1);
        }
        // Neither leaving nor discarding may write to the document.
        QCOMPARE(edited.count(), 0);
    }

    void entryList()
    {
        QVariantList entries{QVariantMap{{"company", "A"}, {"position", "P"}, {"duration", ""}},
                             QVariantMap{{"company", ""}, {"position", ""}, {"duration", "2021"}},
                             QVariantMap{{"company", " "}, {"position", "Q"}, {"duration", "2022"}}};
        // The last argument decides whether the list may be empty. With true, a blank entry
        // replaces the only one removed; with false, as in the page editor below, empty input
        // stays empty.
        ResumeEntryListModel list(ResumeListSection::experience, entries, QStringLiteral("Experience"), true);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(list.titleAt(0), QStringLiteral("A"));
        // The subtitle joins position and duration and skips what is empty: "P" alone, "2021"
        // alone, and both with a dot between them for the third entry.
        QCOMPARE(list.subtitleAt(0), QStringLiteral("P"));
        // Without a company the title is made from the section title and the entry's place counted
        // from one, so index 1 reads "Experience 2".
        QCOMPARE(list.titleAt(1), QStringLiteral("Experience 2"));
        QCOMPARE(list.subtitleAt(1), QStringLiteral("2021"));
        QCOMPARE(list.titleAt(2), QStringLiteral(" ")); // blanks are a title
        QCOMPARE(list.subtitleAt(2), QStringLiteral("Q \u00b7 2022"));

        list.remove(0); // the untitled entry moves up and is renamed
        QCOMPARE(list.titleAt(0), QStringLiteral("Experience 1"));
        QCOMPARE(list.selected(), 0);
        QCOMPARE(list.selectedText("duration"), QStringLiteral("2021"));
        list.select(1);
        // Two entries are left and index 1 is selected; removing it would leave the selection past
        // the end, so it falls back to 0.
        list.remove(1); // the last: the new last is selected
        QCOMPARE(list.selected(), 0);
        list.remove(0); // the only one: a blank one takes its place
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.titleAt(0), QStringLiteral("Experience 1"));
        list.setField(0, QStringLiteral("company"), QStringLiteral("B"));
        list.add();
        // A new entry goes to the end and becomes the selected one; the checks after this show
        // that it is blank and that the first entry kept its text.
        QCOMPARE(list.selected(), 1);
        QCOMPARE(list.selectedText("company"), QString());
        QCOMPARE(list.entries().first().toMap().value("company").toString(), QStringLiteral("B"));

        // The page editor keeps no blank entry.
        ResumeEntryListModel page(ResumeListSection::projects, {}, QStringLiteral("Projects"), false);
        QCOMPARE(page.count(), 0);
    }

    void sheetWidth_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("sheet");
        QTest::newRow("1000") << 1000.0 << 720.0;
        // Only this row lies between the limits: 806 is 62% of 1300. The same share of 1000 would
        // be 620 and of 1600 it would be 992, where the expected widths are 720 and 900 instead.
        QTest::newRow("1300") << 1300.0 << 806.0;
        QTest::newRow("1600") << 1600.0 << 900.0;
    }
    void sheetWidth()
    {
        QFETCH(double, window);
        QFETCH(double, sheet);
        // A static function of the window width alone, so no detail or repository is needed.
        QCOMPARE(ResumeDetailViewModel::sheetWidth(window), sheet);
    }
};

KESTROVA_TEST_MAIN(TestResumeDocumentEditor)
#include "tst_resume_document_editor.moc"
