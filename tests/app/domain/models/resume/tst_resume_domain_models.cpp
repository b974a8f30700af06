/*
 * Checks the value semantics of the resume and thread records: equality, hashing, copying with
 * changes, and text form. The tests build values with copyWith(), where an omitted field keeps the
 * source's value, and compare them with values built another way. Optional lists get special
 * attention, since an absent list and an empty one are different values throughout.
 */
#include "domain/models/resume/thread.h"

#include "test_environment.h"

#include <QTimeZone>

class TestResumeDomainModels : public QObject {
    Q_OBJECT
private slots:
    // Both show no entries, yet they differ and are written back differently.
    void absentAndEmptyListsDiffer()
    {
        const Resume absent;
        // An engaged but empty list is a value of its own and differs from the unset one in a
        // default Resume.
        const Resume empty = absent.copyWith({.projects = QList<ResumeProjectItem>{}});
        QVERIFY(absent != empty);
        // Passing an unset optional is not the same as leaving the field out: it clears the list,
        // so the copy equals the absent resume again. Omitting it would have kept the empty list.
        QVERIFY(empty.copyWith({.projects = std::optional<QList<ResumeProjectItem>>()}) == absent);
    }

    void equalValuesHashEqually()
    {
        const Resume a = Resume{}.copyWith({.personalInfo = ResumePersonalInfo{.name = QStringLiteral("Lin")},
                                            .education = QList<ResumeEducationItem>{{"i", "l", "g", "d", "x"}}});
        // Builds the same value by plain assignment, so equality and hash cannot depend on how a
        // resume was put together.
        Resume b;
        b.personalInfo.name = QStringLiteral("Lin");
        b.education = QList<ResumeEducationItem>{{"i", "l", "g", "d", "x"}};
        QCOMPARE(a, b);
        // Hashes are comparable only under the same seed, so both calls pass 7.
        QCOMPARE(qHash(a, 7), qHash(b, 7));
        // Equal values must hash alike, while different ones merely should. These two checks pin
        // down that the lists, and whether a list is absent or empty, enter the hash at all.
        QVERIFY(qHash(a.copyWith({.education = QList<ResumeEducationItem>{}})) != qHash(a));
        QVERIFY(qHash(Resume{}) != qHash(Resume{}.copyWith({.projects = QList<ResumeProjectItem>{}})));
    }

    // An editor's copy changes one field and shares the rest with its source.
    void copySharesWhatItKeeps()
    {
        const Resume source = Resume{}.copyWith({.professionalExperience = QList<ResumeExperienceItem>{{"c", "p", "d", "l", "x"}},
                                                 .education = QList<ResumeEducationItem>{{"i", "l", "g", "d", "x"}}});
        const Resume copy = source.copyWith({.projects = QList<ResumeProjectItem>{{"n", "x", "d", "r", "l"}}});
        QCOMPARE(copy.metadata, source.metadata);
        QCOMPARE(copy.personalInfo, source.personalInfo);
        QCOMPARE(copy.education, source.education);
        QCOMPARE(copy.customSections, source.customSections);
        // Equal contents would not prove sharing, so the buffer addresses are compared. Both
        // resumes are const and constData() does not detach, so the check itself cannot cause a
        // copy.
        QVERIFY(copy.education->constData() == source.education->constData());
        QVERIFY(copy.professionalExperience->constData() == source.professionalExperience->constData());
        QVERIFY(copy.projects != source.projects);
    }

    void textForm()
    {
        // Covers three cases of the format: absent lists print as null, a present list prints in
        // brackets, and an empty string prints as nothing after its colon. The section titles are
        // the defaults of the metadata.
        const Resume resume = Resume{}.copyWith({.customSections = QList<ResumeCustomSectionItem>{{"t", "c"}, {"u", ""}}});
        QCOMPARE(resume.toString(),
                 QStringLiteral("Resume(metadata: ResumeMetadata(personalInfoSectionTitle: Contact Information, "
                                "professionalExperienceSectionTitle: Experience, educationSectionTitle: Education, "
                                "projectsSectionTitle: Projects), personalInfo: ResumePersonalInfo(avatar: , name: , "
                                "phone: , email: , other: ), professionalExperience: null, education: null, "
                                "projects: null, customSections: [ResumeCustomSectionItem(sectionTitle: t, "
                                "sectionContent: c), ResumeCustomSectionItem(sectionTitle: u, sectionContent: )])"));
    }

    // Records compare their date-times by instant, whatever the zone they are given in.
    void recordsCompareInstants()
    {
        const qint64 ms = 1'700'000'000'000;
        const Thread local{QStringLiteral("1"), QStringLiteral("T"), QDateTime::fromMSecsSinceEpoch(ms), std::nullopt, std::nullopt};
        // The same milliseconds given once in local time and once in UTC: one instant, so the
        // records must be equal and therefore also hash alike.
        const Thread utc = local.copyWith({.updatedAt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())});
        QCOMPARE(utc, local);
        QCOMPARE(qHash(utc), qHash(local));
        // A set optional differs from an unset one, even when the resume it holds is a default
        // one.
        QVERIFY(local.copyWith({.contextDtime = QDateTime::fromMSecsSinceEpoch(ms)}) != local);
        QVERIFY(local.copyWith({.resume = Resume{}}) != local);
        // Just the two ends are checked, because between them stands the printed updatedAt, which
        // is given in the machine's local time.
        QVERIFY(local.toString().startsWith(QStringLiteral("Thread(id: 1, title: T, updatedAt: ")));
        QVERIFY(local.toString().endsWith(QStringLiteral(", contextDtime: null, resume: null)")));
    }
};

KESTROVA_TEST_MAIN(TestResumeDomainModels)
#include "tst_resume_domain_models.moc"
