#pragma once

#include <QList>
#include <QString>

#include <optional>

// The user's resume: a contact block, three fixed list sections and free-form custom
// sections, each with a display title. Immutable values: built whole, compared by value,
// copied with changed fields. Texts are kept as given; nothing is trimmed or limited.
// The JSON form lives with the wire models (data/services/api/model/resume_api_models.h).

// The display titles of the four fixed sections. The defaults are English whatever the
// interface language: they are what a document without titles carries.
struct ResumeMetadata {
    static QString defaultPersonalInfoSectionTitle() { return QStringLiteral("Contact Information"); }
    static QString defaultProfessionalExperienceSectionTitle() { return QStringLiteral("Experience"); }
    static QString defaultEducationSectionTitle() { return QStringLiteral("Education"); }
    static QString defaultProjectsSectionTitle() { return QStringLiteral("Projects"); }

    QString personalInfoSectionTitle = defaultPersonalInfoSectionTitle();
    QString professionalExperienceSectionTitle = defaultProfessionalExperienceSectionTitle();
    QString educationSectionTitle = defaultEducationSectionTitle();
    QString projectsSectionTitle = defaultProjectsSectionTitle();

    struct Changes {
        std::optional<QString> personalInfoSectionTitle;
        std::optional<QString> professionalExperienceSectionTitle;
        std::optional<QString> educationSectionTitle;
        std::optional<QString> projectsSectionTitle;
    };
    ResumeMetadata copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const ResumeMetadata &) const = default;
};

struct ResumePersonalInfo {
    QString avatar; // carried through unchanged; nothing edits it
    QString name;
    QString phone;
    QString email;
    QString other; // further contact details, free text

    struct Changes {
        std::optional<QString> avatar, name, phone, email, other;
    };
    ResumePersonalInfo copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const ResumePersonalInfo &) const = default;
};

struct ResumeExperienceItem {
    QString company;
    QString position;
    QString duration; // free text as written, never parsed
    QString location;
    QString description;

    struct Changes {
        std::optional<QString> company, position, duration, location, description;
    };
    ResumeExperienceItem copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const ResumeExperienceItem &) const = default;
};

struct ResumeEducationItem {
    QString institution;
    QString location;
    QString degreeProgram;
    QString duration;
    QString description;

    struct Changes {
        std::optional<QString> institution, location, degreeProgram, duration, description;
    };
    ResumeEducationItem copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const ResumeEducationItem &) const = default;
};

struct ResumeProjectItem {
    QString name;
    QString description;
    QString duration;
    QString role;
    QString location;

    struct Changes {
        std::optional<QString> name, description, duration, role, location;
    };
    ResumeProjectItem copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const ResumeProjectItem &) const = default;
};

struct ResumeCustomSectionItem {
    QString sectionTitle;
    QString sectionContent;

    struct Changes {
        std::optional<QString> sectionTitle, sectionContent;
    };
    ResumeCustomSectionItem copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const ResumeCustomSectionItem &) const = default;
};

// An absent list and an empty one both show no entries, but they are different values and
// are written back differently (null against []).
struct Resume {
    ResumeMetadata metadata;
    ResumePersonalInfo personalInfo;
    std::optional<QList<ResumeExperienceItem>> professionalExperience;
    std::optional<QList<ResumeEducationItem>> education;
    std::optional<QList<ResumeProjectItem>> projects;
    std::optional<QList<ResumeCustomSectionItem>> customSections;

    // For the lists, an engaged outer optional holding none makes the list absent; a
    // disengaged one keeps it.
    template <typename T>
    using Clearable = std::optional<std::optional<QList<T>>>;
    struct Changes {
        std::optional<ResumeMetadata> metadata;
        std::optional<ResumePersonalInfo> personalInfo;
        Clearable<ResumeExperienceItem> professionalExperience;
        Clearable<ResumeEducationItem> education;
        Clearable<ResumeProjectItem> projects;
        Clearable<ResumeCustomSectionItem> customSections;
    };
    Resume copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const Resume &) const = default;
};

size_t qHash(const ResumeMetadata &value, size_t seed = 0) noexcept;
size_t qHash(const ResumePersonalInfo &value, size_t seed = 0) noexcept;
size_t qHash(const ResumeExperienceItem &value, size_t seed = 0) noexcept;
size_t qHash(const ResumeEducationItem &value, size_t seed = 0) noexcept;
size_t qHash(const ResumeProjectItem &value, size_t seed = 0) noexcept;
size_t qHash(const ResumeCustomSectionItem &value, size_t seed = 0) noexcept;
size_t qHash(const Resume &value, size_t seed = 0) noexcept;
