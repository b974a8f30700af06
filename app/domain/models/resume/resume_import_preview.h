#pragma once

#include "domain/models/resume/partial_json_reader.h"
#include "domain/models/resume/resume.h"
#include "domain/models/resume/resume_import_job.h"

#include <QString>

#include <memory>
#include <optional>

// The accumulated preview text of one import, folded from the preview events of its event
// stream. Copes with repeated, late and lost events and with the job restarting its output
// (a new generation, or a reset). An immutable value: reduce() gives the next state.
class ResumeImportPreviewState {
public:
    // The text keeps at most this many UTF-16 code units; the rest is dropped.
    static constexpr qsizetype kMaxTextLength = 262'144;

    // The generation whose text is held; none before the first event.
    const std::optional<qint64> &generation() const { return m_generation; }
    // The sequence of the last event applied in that generation; -1 before the first.
    qint64 sequence() const { return m_sequence; }
    const QString &text() const { return m_text; }
    const std::optional<QString> &lastEventId() const { return m_lastEventId; }
    // A sequence gap was seen in this generation: the text is not to be shown, and the
    // event stream is reopened without a resume id.
    bool needsReset() const { return m_needsReset; }

    // The state after the event. `changed` is false when the event changes nothing (an
    // older generation, a repeated or late event); the state is then the given one.
    // Passing the state by move appends a delta in place, at the cost of the delta alone.
    static ResumeImportPreviewState reduce(ResumeImportPreviewState state, const ResumeImportPreviewStreamEvent &event,
                                           bool *changed = nullptr);

    QString toString() const;
    // By the five fields above.
    bool operator==(const ResumeImportPreviewState &other) const;

    // Which texts extend one another: every state of one lineage holds a prefix of the
    // lineage's longest text, so a reader that has read one of them can read on.
    struct TextLineage {
        qsizetype tipLength = 0;
    };
    const std::shared_ptr<TextLineage> &textLineage() const { return m_lineage; }

private:
    bool apply(const ResumeImportPreviewStreamEvent &event);
    void restartText(QStringView text);

    std::optional<qint64> m_generation;
    qint64 m_sequence = -1;
    QString m_text;
    std::optional<QString> m_lastEventId;
    bool m_needsReset = false;
    std::shared_ptr<TextLineage> m_lineage;
};

// The texts the preview puts in place of the document's own section titles, in the
// interface language.
struct ResumeImportPreviewTitles {
    QString educationTitle;
    QString experienceTitle;
    QString listSeparator; // joins the skills
    QString personalInfoTitle;
    QString projectsTitle;
    QString skillsTitle;
    QString summaryTitle;
    bool operator==(const ResumeImportPreviewTitles &) const = default;
};

// Builds a preview resume from the text the import job is writing, which may be cut
// anywhere: short texts, a few entries per section, and none when nothing shows yet.
class ResumeImportPreviewParser {
public:
    static constexpr qsizetype kNameLength = 80;
    static constexpr qsizetype kContactLength = 160;
    static constexpr qsizetype kFieldLength = 120;
    static constexpr qsizetype kDescriptionLength = 600;
    static constexpr qsizetype kSkillLength = 80;
    static constexpr int kMaxEntries = 4;
    static constexpr int kMaxSkills = 12;

    // The preview of the whole text, read from scratch.
    static std::optional<Resume> tryParse(QStringView text, const ResumeImportPreviewTitles &titles);
    // The preview of the root object a partial JSON reader holds.
    static std::optional<Resume> fromRoot(const PartialJsonValue *root, const ResumeImportPreviewTitles &titles);

    // Every run of whitespace made one space, trimmed, then cut to maxLength code units
    // (without leaving half of a surrogate pair); "" for anything but a string.
    static QString text(const PartialJsonValue *value, qsizetype maxLength = kDescriptionLength);
};

// Keeps the preview of one import current as its text grows: it reads only what was
// appended since the last call, so following a whole import costs one reading of its
// text. Gives what ResumeImportPreviewParser::tryParse gives for the state's text.
class ResumeImportPreviewReader {
public:
    ResumeImportPreviewReader();
    ~ResumeImportPreviewReader();

    std::optional<Resume> read(const ResumeImportPreviewState &state, const ResumeImportPreviewTitles &titles);

private:
    friend class ResumeImportPreviewParser;
    struct Feed;
    std::unique_ptr<Feed> m_feed;
    std::weak_ptr<ResumeImportPreviewState::TextLineage> m_lineage;
    qsizetype m_seen = -1;
    std::optional<ResumeImportPreviewTitles> m_titles;
    std::optional<Resume> m_preview;
};
